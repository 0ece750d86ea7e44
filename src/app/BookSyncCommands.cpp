#include "app/BookCommands.h"
#include "carddav/SyncState.h"
#include "store/TextCodec.h"

QString CBookCommands::CurrentGroupName() {
    const CGroupStore& store = Store();
    return TextCodec(store.GetCodePage()).ToUi(store.GroupName(store.CurrentGroup()));
}

QString CBookCommands::SyncStatePath() const {
    return carddav::SyncStatePath(book_.Path());
}
