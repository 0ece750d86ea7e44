#include "app/MainMenu.h"

#include "app/CommandIds.h"

#include <QMenu>
#include <QMenuBar>

namespace {

CMenuItem Item(int id, const char* text) {
    return {id, QString::fromUtf8(text), {}, false};
}
CMenuItem Check(int id, const char* text) {
    return {id, QString::fromUtf8(text), {}, true};
}
CMenuItem Popup(const char* text, std::vector<CMenuItem> children) {
    return {0, QString::fromUtf8(text), std::move(children), false};
}
CMenuItem Separator() {
    return {};
}

std::vector<CMenuItem> CopyItems(bool list) {
    using namespace cmd;
    // The name list's menu names its items a little differently from the menu bar.
    return {Item(list ? ListCopyFullName : CopyFullName, "&Full Name"),
            Item(list ? ListCopyCompanyName : CopyCompanyName,
                 list ? "&Company Name" : "&Comapny Name"),
            Item(list ? ListCopyEmailAddress : CopyEmailAddress, "&Email Address"),
            Item(list ? ListCopyWorkPhone : CopyWorkPhone, "&Work Phone"),
            Item(list ? ListCopyHomePhone : CopyHomePhone, list ? "&Home Number" : "&Home Phone"),
            Item(list ? ListCopyMobilePhone : CopyMobilePhone, "&Mobile Phone"),
            Item(list ? ListCopyPagerNumber : CopyPagerNumber, "Pa&ger Number"),
            Item(list ? ListCopyFaxNumber : CopyFaxNumber, "Fa&x Number"),
            Item(list ? ListCopyStreetAddress : CopyStreetAddress, "&Street Address"),
            Item(list ? ListCopyHomepage : CopyHomepage, "H&omepage"),
            Item(list ? ListCopyNote : CopyNote, "&Note"),
            Item(list ? ListCopyAllFields : CopyAllFields, "&All Fields"),
            Separator(),
            Item(list ? ListCopyLetterAddress : CopyLetterAddress, "&Letter Address")};
}

void AddItems(QMenu& menu, const std::vector<CMenuItem>& items, const CMenuHooks& hooks) {
    for (const CMenuItem& item : items) {
        if (!item.children.empty()) {
            QMenu* sub = menu.addMenu(item.text);
            AddItems(*sub, item.children, hooks);
            continue;
        }
        if (item.text.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setObjectName(QStringLiteral("cmd%1").arg(item.id));
        action->setProperty("commandId", item.id);
        action->setCheckable(item.checkable);
        const int id = item.id;
        QObject::connect(action, &QAction::triggered, action, [hooks, id] {
            if (hooks.run)
                hooks.run(id);
        });
    }
    // Commands whose work is not available stand disabled; the state is asked each
    // time the menu opens.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, hooks] {
        for (QAction* action : menu.actions()) {
            const QVariant id = action->property("commandId");
            if (id.isValid() && hooks.enabled)
                action->setEnabled(hooks.enabled(id.toInt()));
        }
    });
}

} // namespace

const std::vector<CMenuItem>& MainMenuBar() {
    using namespace cmd;
    static const std::vector<CMenuItem> menu = {
        Popup("&File",
              {Item(FileNew, "&New..."), Item(FileOpen, "&Open..."), Item(FileSave, "&Save"),
               Item(FileSaveAs, "Save &As..."), Separator(), Item(FileImport, "&Import..."),
               Item(FileExport, "&Export..."), Item(FileBackup, "&Backup..."), Separator(),
               Item(FilePrintSelected, "&Print Selected Entry..."),
               Popup("P&rint All", {Item(FilePrintAllByFirst, "Sort by &First Name..."),
                                    Item(FilePrintAllByLast, "Sort by &Last Name..."),
                                    Item(FilePrintAllByCompany, "Sort by &Company Name...")}),
               Separator(), Item(FileExit, "E&xit")}),
        Popup("&Entry",
              {Item(EntryAdd, "&Add New Entry..."), Item(EntryDelete, "&Delete Selected Entry"),
               Item(EntryEdit, "&Edit Selected Entry..."), Separator(),
               Popup("&Copy", CopyItems(false)), Item(EntryPost, "&Post")}),
        Popup("&Group", {Item(GroupAdd, "&Add a Group..."), Item(GroupDelete, "&Delete This Group"),
                         Item(GroupRename, "&Rename This Group..."), Separator(),
                         Item(GroupSwap, "&Swap Entries...")}),
        Popup("&Sort", {Check(SortByFirstName, "Sort by &First Name"),
                        Check(SortByLastName, "Sort by &Last Name"),
                        Check(SortByCompanyName, "Sort by &Company Name")}),
        Popup("&Options",
              {Item(OptionsSettings, "&Settings..."), Item(OptionsPassword, "&Password..."),
               Item(OptionsFieldLabels, "&Field Label Editor...")}),
        Popup("&Help", {Item(HelpManual, "&Online Instruction Manual"), Separator(),
                        Item(HelpAbout, "&About Orvanta...")}),
    };
    return menu;
}

const std::vector<CMenuItem>& PrintButtonMenu() {
    using namespace cmd;
    static const std::vector<CMenuItem> menu = {
        Item(PrintMenuSelected, "&Print Selected Entry..."),
        Popup("Print &All", {Item(PrintMenuAllByFirst, "Sort by &First Name..."),
                             Item(PrintMenuAllByLast, "Sort by &Last Name..."),
                             Item(PrintMenuAllByCompany, "Sort by &Company Name...")})};
    return menu;
}

const std::vector<CMenuItem>& NameListMenu() {
    using namespace cmd;
    static const std::vector<CMenuItem> menu = {
        Item(ListAdd, "&Add New Entry..."), Item(ListDelete, "&Delete Selected Entry"),
        Item(ListEdit, "&Edit Selected Entry..."), Popup("&Copy", CopyItems(true)),
        Item(ListPrint, "&Print Selected Entry...")};
    return menu;
}

void FillMenuBar(QMenuBar& bar, const std::vector<CMenuItem>& items, const CMenuHooks& hooks) {
    for (const CMenuItem& item : items) {
        QMenu* menu = bar.addMenu(item.text);
        AddItems(*menu, item.children, hooks);
    }
}

void FillMenu(QMenu& menu, const std::vector<CMenuItem>& items, const CMenuHooks& hooks) {
    AddItems(menu, items, hooks);
}
