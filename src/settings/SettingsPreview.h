#pragma once

#include <QWidget>
#include <cstdint>

// The sample of the card's look in the settings dialog: the program's name in the
// text colour and "Link..." underlined in the link colour, on the background colour.
class CSettingsPreview final : public QWidget {
public:
    explicit CSettingsPreview(QWidget* parent = nullptr);

    void SetColours(std::uint32_t background, std::uint32_t text, std::uint32_t link);
    void SetFontFace(const QString& face);

    QFont SampleFont() const;
    // Where the two samples start, in the widget's pixels.
    QPoint NamePosition() const;
    QPoint LinkPosition() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The area starts below the line at the top of its frame.
    static constexpr int kTopInset = 7;

    std::uint32_t background_ = 0;
    std::uint32_t text_ = 0xFFFFFF;
    std::uint32_t link_ = 0x00FF00;
    QString face_;
};
