/*
 * A modal dialog that lets the user assign a field to each value of the records read from a file.
 * The left list shows one value per row, the right list shows the session's mapping for that same
 * row, and the two lists keep the same current row. Picking a field in the combo box goes to
 * session_.Choose for the selected value. The horizontal scroll bar steps through records,
 * replacing the left list with that record's sample values.
 */
#include "exchange/ImportDlg.h"

#include "controls/ControlId.h"
#include "controls/DialogButtons.h"
#include "exchange/ImportSession.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

CImportDlg::CImportDlg(exchange::CImportSession& session, const TextCodec& codec,
                       platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), session_(session), codec_(codec), prompter_(prompter) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Import"));
    setModal(true);

    auto* instructions = new QLabel(QStringLiteral("The values in the file are listed in the "
                                                   "listbox at the left. Please select a field "
                                                   "for each value listed. "),
                                    this);
    instructions->setWordWrap(true);

    values_ = controls::Named(new QListWidget(this), kIdValues);
    values_->setSelectionMode(QAbstractItemView::SingleSelection);
    values_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mapping_ = controls::Named(new QListWidget(this), kIdMapping);
    mapping_->setSelectionMode(QAbstractItemView::SingleSelection);
    fields_ = controls::Named(new QComboBox(this), kIdFields);
    // The combo index is passed unchanged as the line argument of ChooseField, so the items must
    // stay in FieldChoices order.
    for (const exchange::CFieldChoice& choice : exchange::FieldChoices())
        fields_->addItem(QString::fromLatin1(choice.text));
    fields_->setCurrentIndex(exchange::kNoField);

    // The record number with its left and right arrows, as a spin of its own.
    number_ = controls::Named(new QLabel(QStringLiteral("1"), this), kIdRecordNumber);
    number_->setMinimumWidth(40);
    spin_ = controls::Named(new QScrollBar(Qt::Horizontal, this), kIdSpin);
    // Scroll value v shows the number v + 1 and the lines of SampleLines(v).
    spin_->setRange(0, session_.RecordCount());
    spin_->setPageStep(1);
    spin_->setValue(0);
    spin_->setFixedWidth(2 * spin_->sizeHint().height() + 4);

    // The first fill comes from FirstRecordLines; SampleLines is only used once the scroll bar
    // moves.
    FillValues(session_.FirstRecordLines());
    FillMapping();

    // Each list follows the other's row. The loop ends because setCurrentRow does not emit
    // currentRowChanged when the row is already current.
    connect(values_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < mapping_->count())
            mapping_->setCurrentRow(row);
    });
    connect(mapping_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < values_->count())
            values_->setCurrentRow(row);
    });
    connect(fields_, &QComboBox::activated, this, &CImportDlg::ChooseField);
    connect(spin_, &QScrollBar::valueChanged, this, &CImportDlg::ShowSample);

    auto* record = new QHBoxLayout;
    record->addWidget(new QLabel(QStringLiteral("List#"), this));
    record->addWidget(number_);
    record->addWidget(spin_);
    record->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(instructions, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("List of values in the file"), this), 1, 0);
    layout->addLayout(record, 2, 0);
    layout->addWidget(values_, 3, 0, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Available fields in Orvanta"), this), 1, 1);
    layout->addWidget(fields_, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Map to what"), this), 3, 1);
    layout->addWidget(mapping_, 4, 1, 2, 1);
    layout->addWidget(controls::NewOkCancel(*this, kIdOk, kIdCancel), 6, 0, 1, 2);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    resize(540, 440);
}

void CImportDlg::FillValues(const std::vector<std::string>& lines) {
    values_->clear();
    for (const std::string& line : lines) {
        // One row a value, so that each stands beside its mapping.
        QString text = codec_.ToUi(line);
        // Line breaks would split a value over several rows, so LF is shown as " ↵ " and CR as a
        // space. "a\r\nb" then reads "a  ↵ b".
        text.replace(QLatin1Char('\n'), QStringLiteral(" \u21b5 "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        values_->addItem(text);
    }
}

void CImportDlg::FillMapping() {
    // Without the blocker, clearing the list would emit a row change and pull values_ off its
    // current row.
    const QSignalBlocker blocker(mapping_);
    const int row = mapping_->currentRow();
    mapping_->clear();
    for (const std::string& line : session_.MappingLines())
        mapping_->addItem(QString::fromLatin1(line.c_str()));
    mapping_->setCurrentRow(row);
}

void CImportDlg::ChooseField(int line) {
    const int column = values_->currentRow();
    if (column < 0) {
        mapping_->clearSelection();
        mapping_->setCurrentRow(-1);
        return;
    }
    // The session may refuse the choice and return a message to show; the mapping is refreshed
    // either way.
    if (const std::optional<platform::MessageBox> refusal = session_.Choose(column, line))
        prompter_.Message(*refusal);
    FillMapping();
    // This runs after the blocker in FillMapping has gone, so the row change also reaches values_.
    mapping_->setCurrentRow(column);
}

void CImportDlg::ShowSample(int record) {
    // The label is 1-based while the scroll bar is 0-based.
    number_->setText(QString::number(record + 1));
    FillValues(session_.SampleLines(record));
}
