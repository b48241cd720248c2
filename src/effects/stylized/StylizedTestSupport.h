/*
 * Lets a test fill an effect's property rows into an in-memory grid and read back which are hidden
 * or locked. Filled installs its row factory, has the effect fill the grid, and then finds rows
 * through the effect's parameters. Change writes a value and runs the effect's change handler, so
 * row states can be compared before and after.
 */
#pragma once
// Test fixtures of the stylised effects: a property grid whose rows keep their hidden and
// read-only state (key-framed numbers included), and the light effects' drawing fixtures.

#include <gtest/gtest.h>

#include <string>

#include "effects/light/LightTestSupport.h"
#include "model/params/GridItem.h"
#include "objects/text/TextGridTestRows.h"

namespace qc::stylizedtest {

class VarRow : public textobj::test::TRow<IGridVarItem> {
public:
    using TRow::TRow;
    void SetValues(int first, int second, bool) override { m_values = {first, second}; }
    std::pair<int, int> GetValues() const override { return m_values; }
    bool GetChildValues(int*, int*) const override { return false; }
    int IsTwoValueMode() const override { return 0; }
    void SetTwoValueMode(int) override {}
    void AddChildSpins() override {}
    std::pair<int, int> m_values{0, 0};
};

class Factory : public textobj::test::Factory {
public:
    // Hands out a VarRow that already holds the two numbers of the spec, so GetValues answers them
    // before any SetValues call.
    IGridVarItem* CreateVarItem(const GridVarSpec& spec) override {
        auto* r = new VarRow(GridItemKind::Var, spec.caption, "");
        r->m_values = {spec.first, spec.second};
        return r;
    }
};

// The effect's rows filled into a grid for the test's life.
template <class Effect> struct Filled : qc::lighttest::Drawn<Effect> {
    Factory factory;
    textobj::test::Grid grid;
    Filled() {
        // The factory must be in place before the fill, which creates the rows.
        SetGridItemFactory(&factory);
        this->effect->FillPropertyGrid(GridRefreshContext{&grid});
    }
    // The factory is a member and dies with the fixture, so its pointer must not stay installed.
    ~Filled() { SetGridItemFactory(nullptr); }
    IGridItem* Row(const char* key) {
        CBaseParameter* p = this->effect->FindParameter(key);
        EXPECT_NE(p, nullptr) << key;
        // EXPECT_NE does not stop the test, so the null case still needs an answer here.
        return p ? p->GetGridItem() : nullptr;
    }
    bool Hidden(const char* key) {
        IGridItem* row = Row(key);
        EXPECT_NE(row, nullptr) << key;
        return row && row->IsHidden();
    }
    bool ReadOnly(const char* key) {
        IGridItem* row = Row(key);
        EXPECT_NE(row, nullptr) << key;
        // A missing row reads as not locked, but the expectation above has already failed the
        // test.
        return row && row->GetReadOnly();
    }
    void Change(const char* key, std::int32_t value) {
        this->Set(key, value);
        (void)this->effect->OnPropertyChanged(this->effect->FindParameter(key));
    }
};

} // namespace qc::stylizedtest
