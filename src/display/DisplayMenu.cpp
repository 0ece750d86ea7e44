#include "display/DisplayMenu.h"

#include <QAction>
#include <QMenu>

namespace display_menu {

namespace {

struct Item {
    int id;
    const char* text;
};

void AddItem(QMenu& menu, const Item& item) {
    QAction* action = menu.addAction(QString::fromLatin1(item.text));
    action->setData(item.id);
    action->setObjectName(QString::number(item.id));
}

} // namespace

QMenu* CreateMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::number(kMenuId));
    for (const Item& item : {Item{Email, "&Email"}, Item{Call, "&Call"}, Item{Edit, "E&dit"},
                             Item{Delete, "De&lete"}, Item{Print, "&Print..."}})
        AddItem(*menu, item);

    QMenu* copy = menu->addMenu(QStringLiteral("C&opy"));
    for (const Item& item :
         {Item{CopyFullName, "&Full Name"}, Item{CopyCompanyName, "&Company Name"},
          Item{CopyEmailAddress, "&Email Address"}, Item{CopyWorkPhone, "&Work Phone"},
          Item{CopyHomePhone, "&Home Phone"}, Item{CopyMobilePhone, "&Mobile Phone"},
          Item{CopyPagerNumber, "Pa&ger Number"}, Item{CopyFaxNumber, "Fa&x Number"},
          Item{CopyStreetAddress, "&Street Address"}, Item{CopyHomepage, "H&omepage"},
          Item{CopyNote, "&Note"}, Item{CopyAllFields, "&All Fields"}})
        AddItem(*copy, item);
    copy->addSeparator();
    AddItem(*copy, {CopyLetterAddress, "&Letter Address"});

    AddItem(*menu, {Post, "Po&st"});
    menu->addSeparator();
    AddItem(*menu, {About, "&About Display..."});
    return menu;
}

} // namespace display_menu
