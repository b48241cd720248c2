// Re-linking the resources of a copied object tree into another library: shared resources end on
// one library item, empty slots stay empty, children follow their parent's whole level, and deep
// nesting is walked without recursion.

#include "model/project/RelinkResources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayersCollection.h"

namespace qc::project {
namespace {

// A resource known by name; its copy carries the name on.
class CNamedResource : public IResource {
public:
    explicit CNamedResource(std::string name) : Name(std::move(name)) {}
    int GetKind() const override { return kImage; }
    MyMem::TRefPtr<IResource> CloneResource() const override {
        return MyMem::TRefPtr<IResource>::Attach(new CNamedResource(Name + "'"));
    }
    std::string Name;
};

std::string NameOf(const ResourceRef& r) {
    auto* named = dynamic_cast<CNamedResource*>(r.Get());
    return named ? named->Name : std::string("-");
}

// A library that keeps one item per name and records the order of the additions.
class CRecordingLibrary : public IResourceLibrary {
public:
    std::vector<std::string> added;
    std::map<std::string, ResourceRef> items;
    bool GetModifiedFlag() const override { return false; }
    void SetModifiedFlag(bool) override {}
    ResourceRef AddResource(const ResourceRef& resource, bool* addedNew) override {
        const std::string name = NameOf(resource);
        added.push_back(name);
        auto [it, fresh] = items.emplace(name, resource);
        if (addedNew)
            *addedNew = fresh;
        return it->second;
    }
};

// An object with two resource slots.
class CTwoSlots : public CBaseObject {
public:
    int GetResourceCount() const override { return 2; }
    ResourceRef GetResource(int i) const override { return m_Slots[i & 1]; }
    bool SetResource(int i, const ResourceRef& r) override {
        m_Slots[i & 1] = r;
        return true;
    }

private:
    ResourceRef m_Slots[2];
};

ResourceRef Named(const std::string& name) {
    return ResourceRef::Attach(new CNamedResource(name));
}

TEST(RelinkResources, SharedResourcesEndOnOneItemAndChildrenFollowTheirLevel) {
    CRecordingLibrary library;
    ObjectRef a = ObjectRef::Attach(new CTwoSlots());
    ObjectRef b = ObjectRef::Attach(new CTwoSlots());
    const ResourceRef shared = Named("clip");
    a->SetResource(0, shared);
    b->SetResource(0, shared);
    auto* child = new CTwoSlots();
    child->SetResource(1, Named("lut"));
    a->AddChild(child);
    child->Release();
    auto* late = new CTwoSlots();
    late->SetResource(0, Named("late"));
    b->AddChild(late);
    late->Release();

    EXPECT_EQ(RelinkObjectResources(library, std::vector<CBaseObject*>{a.Get(), b.Get()}), 1);
    EXPECT_EQ(a->GetResource(0).Get(), b->GetResource(0).Get());
    EXPECT_EQ(NameOf(a->GetResource(0)), "clip'");
    EXPECT_EQ(a->GetResource(1), nullptr) << "an empty slot stays empty";
    EXPECT_EQ(library.items.size(), 3u);
    // Both top objects before any child.
    EXPECT_EQ(library.added, (std::vector<std::string>{"clip'", "clip'", "lut'", "late'"}));
    EXPECT_EQ(NameOf(child->GetResource(1)), "lut'");
    // The entry for one object walks its children only.
    CRecordingLibrary other;
    EXPECT_EQ(RelinkObjectResources(other, a.Get()), 0);
    EXPECT_EQ(other.added, std::vector<std::string>{"lut''"});
}

TEST(RelinkResources, DeepNestingIsWalkedWithoutRecursion) {
    CRecordingLibrary library;
    ObjectRef root = ObjectRef::Attach(new CTwoSlots());
    CBaseObject* parent = root.Get();
    constexpr int kDepth = 10000;
    for (int i = 0; i < kDepth; ++i) {
        auto* child = new CTwoSlots();
        if (i % 1000 == 0)
            child->SetResource(0, Named("r" + std::to_string(i)));
        parent->AddChild(child);
        child->Release();
        parent = child;
    }
    EXPECT_EQ(RelinkObjectResources(library, std::vector<CBaseObject*>{root.Get()}), kDepth);
    EXPECT_EQ(library.added.size(), 10u);
    // Take the chain apart from the bottom so that releasing it does not recurse either.
    std::vector<CBaseObject*> chain{root.Get()};
    while (!chain.back()->GetChildren().GetObjects().empty())
        chain.push_back(chain.back()->GetChildren().GetObjects().front());
    for (std::size_t i = chain.size() - 1; i > 0; --i)
        chain[i - 1]->RemoveChild(chain[i]);
}

} // namespace
} // namespace qc::project
