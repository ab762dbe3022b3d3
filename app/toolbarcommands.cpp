// The toolbar's Open and Close buttons: each acts on the front tab.

#include "app/form1.h"
#include "platform/base/failure.h"
#include "platform/controls/listbox.h"
#include "platform/controls/tabcontrol.h"

namespace {

using Routine = void (Form1::*)();

// What Open and Close do on each tab. Open's steps on the player tabs each run
// whatever the previous one did, so the file information always follows; the Image
// tab's Open fails as the viewer does. The search tab's row is its own routine, and
// the About tab has nothing (its buttons are disabled there).
enum class OnFailure { GoesUp, SkipStep };

struct CommandRow {
    OnFailure openFailure;
    Routine open[3];
    Routine close;
};

constexpr CommandRow CommandRows[TabIndex::Count] = {
    /* Image  */ {OnFailure::GoesUp, {&Form1::ShowViewerFromPane, nullptr, nullptr}, &Form1::climg},
    /* Music  */ {OnFailure::SkipStep, {&Form1::ldmus, &Form1::LoadIcon, nullptr}, &Form1::clmus},
    /* Sound  */ {OnFailure::SkipStep, {&Form1::clsnd, &Form1::ldsnd, &Form1::LoadIcon}, &Form1::clsnd},
    /* Video  */ {OnFailure::SkipStep, {&Form1::ldmci, &Form1::LoadIcon, nullptr}, &Form1::clmci},
    /* Search */ {OnFailure::GoesUp, {&Form1::OpenSelectedFound, nullptr, nullptr}, &Form1::CancelSearch},
    /* About  */ {OnFailure::GoesUp, {nullptr, nullptr, nullptr}, nullptr},
};

const CommandRow& rowOfTab(int tab) {
    return CommandRows[(tab >= 0 && tab < TabIndex::Count) ? tab : TabIndex::About];
}

}  // namespace

void Form1::TesselButton1_Click() {
    const CommandRow& row = rowOfTab(SSTab1->Tab());
    for (Routine step : row.open) {
        if (!step) continue;
        if (row.openFailure == OnFailure::SkipStep)
            base::ignoringFailure([&] { (this->*step)(); });
        else
            (this->*step)();
    }
}

void Form1::TesselButton5_Click() {
    if (const Routine close = rowOfTab(SSTab1->Tab()).close) (this->*close)();
}

void Form1::ShowViewerFromPane() {
    ShowInViewer(true);
}

void Form1::OpenSelectedFound() {
    state.ReturnToSearch = True;
    state.TabTouched = 1;
    state.PendingPath = lstFoundFiles->Text();
    LoadFileSearch();
}

void Form1::CancelSearch() {
    state.SearchActive = False;
}
