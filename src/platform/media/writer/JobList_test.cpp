#include <gtest/gtest.h>

#include "platform/media/classes/Create.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/writer/JobList.h"

namespace media {
namespace {

TEST(JobList, KeepsItemsInOrderAndFindsThemByIdOfIndex) {
    Ref<IJobList> list;
    ASSERT_EQ(create(CLSID_JobList, list), S_OK);
    auto a = CreatePropertyBag(), b = CreatePropertyBag();
    std::int32_t index = -1, count = -1, id = -1;
    // The refused null must not use up an index, which the 0 reported for the next item confirms.
    EXPECT_EQ(list->AddItem(nullptr, &index), E_POINTER);
    ASSERT_EQ(list->AddItem(a.Get(), &index), S_OK);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(list->AddItem(b.Get(), &index), S_OK);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(list->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(list->GetItemId(i, &id), S_OK);
        Ref<Object> item;
        ASSERT_EQ(list->GetItem(id, item), S_OK);
        // Compared as Object pointers, so the list must return the very objects that were added
        // and not copies.
        EXPECT_EQ(item.Get(), static_cast<Object*>(i == 0 ? a.Get() : b.Get()));
    }
    Ref<Object> none;
    // With two items the valid values are 0 and 1, so -1 and 2 are the nearest ones outside on
    // either side.
    for (std::int32_t bad : {-1, 2}) {
        EXPECT_EQ(list->GetItemId(bad, &id), E_INVALIDARG);
        EXPECT_EQ(list->GetItem(bad, none), E_INVALIDARG);
    }
    EXPECT_EQ(list->GetCount(nullptr), E_POINTER);
}

TEST(JobList, AsynchronousWriterAnswersOneSoTheItemIsUsedItself) {
    Ref<IAsyncWriter> wrapper;
    ASSERT_EQ(create(CLSID_AsyncWriter, wrapper), S_OK);
    auto item = CreatePropertyBag();
    EXPECT_EQ(wrapper->SetItem(item.Get()), S_OK);
    std::int32_t count = 0;
    ASSERT_EQ(wrapper->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace media
