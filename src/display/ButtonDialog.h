#pragma once

#include "controls/CommandIds.h"
#include "display/DisplayTips.h"
#include "display/PictureLoader.h"
#include "displayer/DisplayContract.h"
#include "store/Entry.h"
#include "store/FieldLabels.h"
#include "store/TextCodec.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CProfile;
class QMenu;

namespace platform {
class Desktop;
class Prompter;
} // namespace platform

// Colours of the card, 0x00BBGGRR.
struct DisplayColours {
    std::uint32_t text = 0xFFFFFF;
    std::uint32_t background = 0x000000;
    std::uint32_t link = 0x00FF00;
};

// The card beside the name list that shows the selected entry. The display plug-in
// draws it and sizes it; this window feeds the plug-in, draws the entry's picture
// where the plug-in says, and turns the areas it reports into dragging, closing,
// maximizing, restoring and opening the home page. Its context menu's commands are
// carried out by the main window. Showing and hiding are the main window's to do.
class CButtonDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIdDialog = cmd::DisplayPane;

    // Carries out a menu command; asked whether a command can run now; handed the
    // shown entry before the menu opens, so the command acts on what the user sees.
    using CommandHandler = std::function<void(int commandId)>;
    using CommandCheck = std::function<bool(int commandId)>;
    using EntryHandler = std::function<void(const CEntry& shown)>;

    // Binds the plug-in at once; without it the program ends (exit code -1). Tests
    // name the library to load; by default it is looked for in the program's folder
    // and then along the normal library search.
    CButtonDialog(platform::Prompter& prompter, platform::Desktop& desktop, QWidget* parent,
                  const QStringList& libraryCandidates = {});
    ~CButtonDialog() override;

    // The main window's controls the card places itself against, measured at each use.
    void SetNeighbours(QWidget* nameList, QWidget* groupSelector);

    // A new selection: copies the entry's texts and repaints. The entry's picture is
    // decoded on a worker thread unless this file was decoded before; the card is
    // drawn without it until it is ready.
    void SetEntry(const CEntry& entry);
    // The shown entry's texts, its Group Name being the title.
    CEntry ShownEntry() const;
    // The title: the name of the group chosen in the main window.
    void SetGroupName(std::string name);
    void SetStyle(const DisplayColours& colours, const QString& fontFace);
    void SetLabels(const CFieldLabels& labels);
    // How the entry's bytes become text: the data file's code page.
    void SetCodec(const TextCodec& codec);

    void SetCommandHandlers(CommandHandler run, CommandCheck enabled, EntryHandler beforeMenu = {});
    // A command from the context menu: About is answered here, anything else goes to
    // the main window when it says the command is enabled.
    void OnCommand(int commandId);
    bool IsCommandEnabled(int commandId) const;
    QMenu* ContextMenu() const { return menu_; }
    // The two steps of a right click at point: hand over the shown entry, then the menu.
    void OpenContextMenu(QPoint point);

    void SetMaximized(bool maximized);
    bool IsMaximized() const { return maximized_; }

    // At each selection: maximized when "DisplayMaximized" is 1, otherwise the corner
    // goes back to "Displayx", "Displayy" (beside the name list, below the group
    // selector, when they are not stored). A stored corner over the name list, above
    // that default place or outside the main window gives the default place. The next
    // paint sizes the card.
    void Place(const CProfile& profile);
    // At program end: the corner (the default place when the card was never placed)
    // and the maximized state for the next run.
    bool SavePlacement(CProfile& profile) const;

    // What the last paint reported: areas in this window's coordinates, picture place,
    // the plug-in's creator and comments.
    const DisplayResult& LastResult() const { return result_; }
    // The rectangle the plug-in last asked for, in the parent's coordinates.
    QRect LastRequestedGeometry() const { return requested_; }
    bool IsHot() const { return hot_; }
    bool IsDragging() const { return dragging_; }
    bool HasPicture() const { return !pictureImage_.isNull(); }
    // The size the picture is drawn at; empty without one.
    QSize PictureSize() const { return pictureImage_.size(); }
    // Whether the shown entry's picture is still being decoded.
    bool IsPicturePending() const { return pictures_.Current() == CPictureLoader::State::Pending; }
    CPictureLoader& Pictures() { return pictures_; }
    const CDisplayTips& Tips() const { return tips_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Host;
    friend class Host;

    void MoveByPlugin(const DisplayRect& rect);
    void QueueAlert(QString text, QString caption);
    void ShowAlerts();
    void ShowAbout();
    void OpenHomepage();
    void KeepInsideLimits();
    void UpdateHot(QPoint point);
    void LoadPicture(DisplayStyle& style, const DisplayLayout& layout);
    PictureBox DecodeBox() const;
    QRect RectInParent(const QWidget* widget) const;
    QPoint DefaultCorner() const;
    bool InLink(QPoint point) const;

    platform::Prompter& prompter_;
    platform::Desktop& desktop_;
    DrawDisplayFunction draw_ = nullptr;

    CEntry entry_;
    std::string title_;
    DisplayColours colours_;
    QByteArray fontFace_;
    CFieldLabels labels_;
    TextCodec codec_;

    CPictureLoader pictures_;
    // What the card shows: the decoded picture, scaled down further when the main
    // window leaves less room than the screen it was decoded for.
    QImage pictureImage_;
    qint64 shownFrom_ = 0;
    // Where the paint that sized the picture expected it.
    int pictureTopUsed_ = 0;

    DisplayResult result_{};
    QRect requested_;
    // The window's rectangle in the parent, as the paint and the drag last saw it.
    QRect windowRect_;
    bool maximized_ = false;
    // Whether the card was ever given its place; before that it sits at the origin.
    bool placed_ = false;

    bool dragging_ = false;
    QPoint grab_;
    QSize dragSize_;
    // Where a restore goes back to.
    QPoint corner_;
    bool hot_ = false;

    QPointer<QWidget> nameList_;
    QPointer<QWidget> groupSelector_;

    CommandHandler run_;
    CommandCheck enabled_;
    EntryHandler beforeMenu_;
    QMenu* menu_ = nullptr;
    CDisplayTips tips_;
    std::vector<std::pair<QString, QString>> alerts_;
    bool showingAlerts_ = false;
};
