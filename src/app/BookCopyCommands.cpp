/*
 * Builds a copy command's clipboard text; only Letter Address refills the working entry, from the
 * selected entry or emptied when none is selected.
 */
#include "app/BookCommands.h"

QString CBookCommands::CopyText(CopyItem item, const CEntry& shown) {
    CGroupStore& store = Store();
    CEntry& working = store.WorkingEntry();
    if (item == CopyItem::LetterAddress) {
        working.Clear();
        if (const CEntry* selected = SelectedEntry())
            working = *selected;
    }
    return copytext::ForClipboard(copytext::Text(item, shown, working),
                                  TextCodec(store.GetCodePage()));
}
