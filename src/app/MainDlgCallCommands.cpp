#include "app/MainDlg.h"
#include "dial/CallDlg.h"
#include "display/ButtonDialog.h"

// Call: the call dialog on the selected entry, with the modem the preferences name.

void CMainDlg::OnCall() {
    PlayAnimation();
    SyncSelection();
    if (!Apply(commands_.BeginCall(display_->ShownEntry())))
        return;
    CGroupStore& store = book_.Store();
    CCallDlg dialog(store.WorkingEntry(), book_.Labels(), TextCodec(store.GetCodePage()), profile_,
                    prompter_, desktop_, CLineLibrary::Program(), dial::StoredLineOptions(), this);
    dialog.exec();
}
