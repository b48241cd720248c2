#pragma once
// The timeline window as far as the track control checks need it: it records the notifications
// and, as the timeline does, writes moved blocks back to their objects and lets the rows' mixes
// follow when the drag is done.

#include <functional>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "platform/window/headless/Harness.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace timeline_test {

using namespace wk;

struct Notice {
    UINT code = 0;
    UINT flags = 0;
    short delta = 0;
    // A click's row (NM_CLICK), compared, never read.
    const void* row = nullptr;
};

class Owner : public test::Recorder {
public:
    std::vector<Notice> notices;
    std::function<void(UINT)> onNotify;
    CMyTrackControl* track = nullptr;

    int Count(UINT code) const {
        int n = 0;
        for (const Notice& x : notices)
            n += x.code == code;
        return n;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            Notice n;
            n.code = hdr->code;
            if (hdr->code == TRVN_MOUSEWHEEL) {
                auto* t = reinterpret_cast<NMTrackControl*>(hdr);
                n.flags = t->nFlags;
                n.delta = t->zDelta;
            }
            if (hdr->code == NM_CLICK)
                n.row = reinterpret_cast<NMReportRecordItem*>(hdr)->pRow;
            notices.push_back(n);
            if (hdr->code == TRVN_BLOCKCHANGED) {
                auto* t = reinterpret_cast<NMTrackControl*>(hdr);
                if (auto* b = dynamic_cast<CMyTrackBlock*>(t->pBlock); b && b->LinkedObject)
                    b->LinkedObject->SetStartAndDuration(b->GetPosition(), b->GetLength(), false);
            }
            if (hdr->code == TRVN_DRAGDONE && track)
                for (wk::TrackItem* cell : track->GetTrackCells()) {
                    for (int i = 0; i < cell->GetBlockCount(); ++i)
                        if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                            b && b->LinkedObject && b->MarkerType == kBlockKindObject)
                            b->LinkedObject->SetStartAndDuration(b->GetPosition(), b->GetLength(),
                                                                 false);
                    cell->AdjustBlockPosition(nullptr, kTrackDragMove);
                }
            if (onNotify)
                onNotify(hdr->code);
        }
        return test::Recorder::WindowProc(msg, w, l);
    }
};

} // namespace timeline_test
