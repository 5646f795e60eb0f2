/*
 * Edits one statement institution record: its name, its address and, for a CSV institution, the
 * line the data starts at and six column positions shown in a side grid. The user can reset that
 * layout from a sample CSV file. Opening a sample fills a sample grid with up to 99 lines and
 * guesses the start line from their field counts. The line and column choices come through two
 * combo boxes that float over the clicked cell of the layout grid. startLine_ and columns_ are
 * what OK saves through SaveInstitution; the grids only mirror them. The CSV group is editable
 * only for a CSV record whose type radios stay enabled.
 */
#include "ui/dialogs/InstitutionSettingsDialog.h"

#include "import/InstitutionSample.h"
#include "lib/Csv.h"
#include "platform/gui/Desktop.h"
#include "store/book/Institutions.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace zl {
namespace {
// At most this many lines of a sample file are read and offered.
constexpr int kSampleLines = 99;
// Row 0 holds the start line; rows 1 to 6 map to columns_[0] to columns_[5].
constexpr int kLayoutGridRows = 7;

// clang-format off
constexpr std::u16string_view kRowTitles[kLayoutGridRows] = {
    u"データ開始行", u"日付データ列", u"取引内容1列", u"取引内容2列", u"入金データ列", u"出金データ列", u"残高データ列"};
constexpr std::u16string_view kRowHints[kLayoutGridRows] = {
    u"←設定を変更する場合は、左列の該当箇所をクリックしてください。", u"",
    u"摘要や内容、利用先の記載されている列を指定してください。",
    u"摘要や内容の詳細情報がある場合、列を指定してください。",
    u"クレジット利用明細の場合は、空欄にしてください。",
    u"クレジット利用明細の場合は、利用金額列または請求金額列を指定してください。",
    u"クレジット利用明細の場合は、空欄にしてください。"};
// clang-format on

QString Q(std::u16string_view text) {
    // The length is passed explicitly, so the view needs no terminator.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ColumnText(int oneBased) {
    // Zero or below means no column and gives an empty cell; 3 gives "3列目".
    return oneBased > 0 ? QString::number(oneBased) + QStringLiteral("列目") : QString();
}

// Only web addresses are opened; a bare "www." address is taken as https.
std::optional<std::u16string> WebAddress(const QString& typed) {
    QString address = typed.trimmed();
    if (address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("https://"));
    if (!address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) &&
        !address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        return std::nullopt;
    return address.toStdU16String();
}
} // namespace

TEditWebBankForm::TEditWebBankForm(dzCARGO& book, M_TAG* record, QWidget* parent)
    : QDialog(parent), book_(book), record_(record) {
    setObjectName(QStringLiteral("EditWebBankForm"));
    setWindowTitle(QStringLiteral("電子明細表の取込設定"));
    // The controls must exist before ShowRecord writes into them.
    BuildControls();
    ShowRecord();
}

TEditWebBankForm::~TEditWebBankForm() = default;

void TEditWebBankForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("データを取り込む金融機関名"), this), 0, 0);
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("EditName"));
    nameEdit_->setMaxLength(80);
    platform::ImeOn(nameEdit_);
    top->addWidget(nameEdit_, 0, 1);
    top->addWidget(
        new QLabel(QStringLiteral("金融機関のホームページまたはログインページのURL"), this), 1, 0);
    url1Edit_ = new QLineEdit(this);
    url1Edit_->setObjectName(QStringLiteral("EditUrl1"));
    url1Edit_->setMaxLength(512);
    url1Edit_->setToolTip(QStringLiteral("(この項目は自由入力です)"));
    platform::ImeOff(url1Edit_);
    top->addWidget(url1Edit_, 1, 1);
    testButton_ = new QPushButton(QStringLiteral("テスト"), this);
    testButton_->setObjectName(QStringLiteral("BtnTest"));
    top->addWidget(testButton_, 1, 2);
    layout->addLayout(top);

    fileTypePanel_ = new QGroupBox(QStringLiteral("  電子明細表の形式"), this);
    fileTypePanel_->setObjectName(QStringLiteral("FileTypePanel"));
    auto* types = new QHBoxLayout(fileTypePanel_);
    csvRadio_ = new QRadioButton(QStringLiteral("CSV"), fileTypePanel_);
    csvRadio_->setObjectName(QStringLiteral("RadioCSV"));
    csvRadio_->setChecked(true);
    ofxRadio_ = new QRadioButton(QStringLiteral("OFX"), fileTypePanel_);
    ofxRadio_->setObjectName(QStringLiteral("RadioOFX"));
    types->addWidget(csvRadio_);
    types->addWidget(ofxRadio_);
    types->addStretch();
    fileTypePanel_->setEnabled(false); // the file type cannot be changed
    layout->addWidget(fileTypePanel_);

    csvGroup_ = new QGroupBox(QStringLiteral(" CSVファイルの取込設定 "), this);
    csvGroup_->setObjectName(QStringLiteral("GrpCsv"));
    auto* csv = new QVBoxLayout(csvGroup_);
    auto* open = new QHBoxLayout;
    openCsvButton_ = new QPushButton(QStringLiteral("設定するCSVファイルを開く"), csvGroup_);
    openCsvButton_->setObjectName(QStringLiteral("OpnCsv"));
    encodingCombo_ = new QComboBox(csvGroup_);
    encodingCombo_->setObjectName(QStringLiteral("CmbEncoding"));
    encodingCombo_->addItems({QStringLiteral("自動判定"), QStringLiteral("日本語(Shift-JIS)"),
                              QStringLiteral("Unicode(UTF-8)"), QStringLiteral("Unicode(UTF-16)")});
    fileLabel_ = new QLabel(
        QStringLiteral("←金融機関からダウンロードしたCSVファイルを開いてください。"), csvGroup_);
    fileLabel_->setObjectName(QStringLiteral("LblFile"));
    open->addWidget(openCsvButton_);
    open->addWidget(encodingCombo_);
    open->addWidget(fileLabel_, 1);
    csv->addLayout(open);

    paraGrid_ = new Grid(csvGroup_);
    paraGrid_->setObjectName(QStringLiteral("ParaGrid"));
    paraGrid_->SetColCount(3);
    paraGrid_->SetRowCount(kLayoutGridRows);
    paraGrid_->SetFixedRows(0);
    paraGrid_->SetFixedCols(1);
    for (int row = 0; row < kLayoutGridRows; ++row) {
        paraGrid_->SetText(0, row, kRowTitles[row]);
        paraGrid_->SetText(2, row, kRowHints[row]);
    }
    csv->addWidget(paraGrid_);
    // The combos are children of the grid's viewport, so visualRect coordinates in ParaGridClick
    // place them over the cell.
    rowCombo_ = new QComboBox(paraGrid_->viewport());
    rowCombo_->setObjectName(QStringLiteral("CmbRow"));
    rowCombo_->hide();
    colCombo_ = new QComboBox(paraGrid_->viewport());
    colCombo_->setObjectName(QStringLiteral("CmbCol"));
    colCombo_->hide();

    sampleGrid_ = new Grid(csvGroup_);
    sampleGrid_->setObjectName(QStringLiteral("Grid"));
    sampleGrid_->SetColCount(2);
    sampleGrid_->SetRowCount(2);
    sampleGrid_->SetFixedRows(1);
    sampleGrid_->SetFixedCols(1);
    csv->addWidget(sampleGrid_, 1);
    layout->addWidget(csvGroup_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton_ = new QPushButton(QStringLiteral("設定"), this);
    okButton_->setObjectName(QStringLiteral("BtnOk"));
    okButton_->setDefault(true);
    escButton_ = new QPushButton(QStringLiteral("キャンセル"), this);
    escButton_->setObjectName(QStringLiteral("BtnEsc"));
    buttons->addWidget(okButton_);
    buttons->addWidget(escButton_);
    layout->addLayout(buttons);

    connect(testButton_, &QPushButton::clicked, this, [this] { BtnTestClick(); });
    connect(openCsvButton_, &QPushButton::clicked, this, [this] { OpnCsvClick(); });
    connect(paraGrid_, &Grid::cellClicked, this, [this](int c, int r) { ParaGridClick(c, r); });
    connect(rowCombo_, &QComboBox::activated, this, [this](int i) { CmbRowSelect(i); });
    connect(colCombo_, &QComboBox::activated, this, [this](int i) { CmbColSelect(i); });
    connect(okButton_, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Cancel only rejects, so nothing is saved and record_ is unchanged.
    connect(escButton_, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 560);
}

void TEditWebBankForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Widths depend on the font and on the viewport width, which are settled only once shown.
    // Column 0 fits the longest title, column 1 is twice that, and column 2 takes the rest but at
    // least 100 pixels.
    const int titleWidth = fontMetrics().horizontalAdvance(QStringLiteral("データ開始行")) + 8;
    paraGrid_->SetColWidth(0, titleWidth);
    paraGrid_->SetColWidth(1, titleWidth * 2);
    paraGrid_->SetColWidth(2, std::max(100, paraGrid_->viewport()->width() - titleWidth * 3));
    // The combo's preferred height, capped at 24, sets the row height of both grids so the
    // floating combos fit a cell.
    const int rowHeight = std::min(rowCombo_->sizeHint().height(), 24);
    paraGrid_->SetDefaultRowHeight(rowHeight);
    sampleGrid_->SetDefaultRowHeight(rowHeight);
    // A fixed height shows all seven layout rows without scrolling.
    paraGrid_->setFixedHeight(rowHeight * kLayoutGridRows + 10);
    rowCombo_->setFixedWidth(titleWidth * 2);
    colCombo_->setFixedWidth(titleWidth * 2);
}

void TEditWebBankForm::ShowRecord() {
    // If there is no record or it cannot be read, the fields stay empty and CSV stays checked as
    // built.
    const std::optional<InstitutionRecord> institution = ReadInstitution(record_);
    if (institution) {
        nameEdit_->setText(Q(institution->name));
        url1Edit_->setText(Q(InstitutionAddress(book_, *institution)));
        csvRadio_->setChecked(institution->IsCsv());
        ofxRadio_->setChecked(!institution->IsCsv());
        if (institution->IsCsv()) {
            // The stored startRow is one lower than startLine_, and the cell shows startLine_ + 1.
            // For example, startRow 1 gives startLine_ 2, shown as "3行目", the first data line.
            startLine_ = institution->startRow + 1;
            paraGrid_->SetText(1, 0, QString::number(startLine_ + 1) + QStringLiteral("行目"));
            paraGrid_->SetObject(1, 0, static_cast<CellObject>(startLine_));
            // A stored description-2 column of 0 means none, while 0 is a real column for the
            // others. Each zero-based column is shifted to one-based, and any shifted value of 16
            // or more is shown as no column (0).
            const int nibbles[6] = {institution->dateColumn,
                                    institution->description1Column,
                                    institution->description2Column == 0
                                        ? InstitutionRecord::kNoColumn
                                        : institution->description2Column,
                                    institution->depositColumn,
                                    institution->withdrawalColumn,
                                    institution->balanceColumn};
            for (int i = 0; i < 6; ++i)
                SetColumnCell(i + 1, nibbles[i] + 1 >= 16 ? 0 : nibbles[i] + 1);
        }
        // With the radios disabled, isEnabledTo in RadioFileTypeClick fails, so the CSV group also
        // stays disabled.
        if (institution->origin == InstitutionRecord::kBuiltInBank) {
            csvRadio_->setEnabled(false);
            ofxRadio_->setEnabled(false);
        }
    }
    // This runs whether or not a record was read, so the group's state always follows the radios.
    RadioFileTypeClick();
}

void TEditWebBankForm::RadioFileTypeClick() {
    const bool editable = csvRadio_->isChecked() && csvRadio_->isEnabledTo(fileTypePanel_);
    csvGroup_->setEnabled(editable);
    openCsvButton_->setEnabled(editable);
}

void TEditWebBankForm::SetColumnCell(int row, int column) {
    // `row` is the one-based layout-grid row. columns_, the cell text and the cell object all hold
    // the same one-based column, 0 for none.
    columns_[static_cast<std::size_t>(row - 1)] = column;
    paraGrid_->SetText(1, row, ColumnText(column));
    paraGrid_->SetObject(1, row, static_cast<CellObject>(column));
}

void TEditWebBankForm::OpnCsvClick() {
    const std::optional<std::u16string> path =
        AskFileName(this, {FileDialogRequest::Kind::Open,
                           u"CSVファイルを開く",
                           {},
                           {},
                           u"CSVファイル(*.csv)|*.csv|全てのファイル(*.*)|*.*"});
    // A cancelled file dialog leaves the current sample and layout untouched.
    if (path)
        LoadSample(*path);
}

void TEditWebBankForm::ClearSample() {
    // Loading a sample drops the layout taken from the record. The start line is re-guessed and
    // only guessed columns refill columns_.
    startLine_ = -1;
    rowCombo_->clear();
    for (int row = 0; row < kLayoutGridRows; ++row) {
        paraGrid_->SetText(1, row, QString());
        paraGrid_->SetObject(1, row, 0);
    }
    columns_ = {};
    sampleGrid_->SetRowCount(2);
    sampleGrid_->SetColCount(2);
    sampleGrid_->SetText(0, 1, QString());
    sampleGrid_->SetText(1, 1, QString());
}

void TEditWebBankForm::LoadSample(const std::u16string& path) {
    MFILE file;
    // If the file cannot be opened, nothing is cleared.
    if (!file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyNone))
        return;
    ClearSample();
    ByteStream stream(file);
    // The combo index picks an encoding, and its first entry leaves the choice to a guess from the
    // bytes.
    const int encoding = ChosenOrGuessedEncoding(stream, encodingCombo_->currentIndex());
    CWord word;
    std::vector<std::vector<std::u16string>> lines;
    std::vector<int> counts;
    // Each line keeps at most 40 fields, and `counts` records how many, so SampleStartLine can
    // judge where uniform data rows begin.
    while (static_cast<int>(lines.size()) < kSampleLines && word.ReadLine(stream, encoding)) {
        std::vector<std::u16string>& fields = lines.emplace_back();
        for (int i = 0; i < word.Count() && i < 40; ++i)
            fields.emplace_back(word.Field(i));
        counts.push_back(static_cast<int>(fields.size()));
    }
    startLine_ = SampleStartLine(counts);
    fieldCount_ = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // Row 0 is the column header and line r goes to row r + 1; the row count leaves one spare row
    // after the last line.
    sampleGrid_->SetRowCount(static_cast<int>(lines.size()) + 2);
    sampleGrid_->SetColCount(fieldCount_ + 1);
    for (int c = 1; c <= fieldCount_; ++c)
        sampleGrid_->SetText(c, 0, ColumnText(c));
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        sampleGrid_->SetText(0, row, QString::number(row) + QStringLiteral("行目"));
        for (std::size_t c = 0; c < lines[r].size(); ++c)
            sampleGrid_->SetText(static_cast<int>(c) + 1, row, lines[r][c]);
        const QString first = lines[r].empty() ? QString() : Q(lines[r][0]);
        // Combo item i names sample line i + 1, so choosing index k makes startLine_ k.
        rowCombo_->addItem(QString::number(row) + QStringLiteral("行目 (") + first + u')');
    }
    // The cell's text changes only for a start line the combo holds, but its object is always set,
    // to -1 when nothing was guessed.
    if (startLine_ >= 0 && startLine_ < rowCombo_->count())
        paraGrid_->SetText(1, 0, rowCombo_->itemText(startLine_));
    paraGrid_->SetObject(1, 0, static_cast<CellObject>(startLine_));
    // From here on, clicks on the layout grid open the choice combos.
    sampleOpen_ = true;
    RebuildColumnChoices();
    const QString shown =
        fontMetrics().elidedText(Q(path), Qt::ElideMiddle, std::max(100, fileLabel_->width() - 60));
    fileLabel_->setText(QStringLiteral(" File: ") + shown);
}

void TEditWebBankForm::RebuildColumnChoices() {
    // For example, startLine_ 2 puts sample row 2 (the heading line) at the top and makes row 3,
    // the first data line, current.
    sampleGrid_->SetTopRow(std::max(1, startLine_));
    sampleGrid_->SetCurrentCell(1, std::min(sampleGrid_->RowCount() - 1, startLine_ + 1));
    colCombo_->clear();
    // Item 0 is blank and means no column, so combo index c is column c throughout.
    colCombo_->addItem(QString());
    std::vector<std::u16string> headings;
    for (int c = 1; c <= fieldCount_; ++c) {
        QString text = ColumnText(c);
        // With startLine_ 0 there is no heading line, so the items carry only column numbers.
        const QString heading = startLine_ > 0 ? sampleGrid_->Text(c, startLine_) : QString();
        if (!heading.isEmpty())
            text += QStringLiteral(" (") + heading + u')';
        headings.push_back(heading.toStdU16String());
        colCombo_->addItem(text);
    }
    // The guesses start from columns_, and only entries still 0 are taken. Columns already set by
    // the user or the record are kept.
    std::array<int, kLayoutRows> guessed = columns_;
    GuessColumns(headings, guessed);
    for (int i = 0; i < kLayoutRows; ++i) {
        if (columns_[static_cast<std::size_t>(i)] == 0 && guessed[static_cast<std::size_t>(i)] != 0)
            SetColumnCell(i + 1, guessed[static_cast<std::size_t>(i)]);
    }
}

void TEditWebBankForm::ParaGridClick(int col, int row) {
    // Any click hides both combos. A combo shows only for the value column once a sample is open.
    rowCombo_->hide();
    colCombo_->hide();
    if (col != 1 || !sampleOpen_)
        return;
    QComboBox* list = row == 0 ? rowCombo_ : colCombo_;
    const QRect cell = paraGrid_->visualRect(paraGrid_->model()->index(row, col));
    list->setGeometry(cell.x(), cell.y(), list->width(), cell.height());
    // The combo is preset to the item whose text matches the cell, or to the first item when none
    // matches. The grid row is kept as a property for CmbColSelect.
    const int found = list->findText(paraGrid_->Text(1, row));
    list->setCurrentIndex(found >= 0 ? found : 0);
    list->setProperty("row", row);
    list->show();
    list->setFocus();
}

void TEditWebBankForm::CmbRowSelect(int index) {
    rowCombo_->hide();
    // The combo index becomes startLine_ directly (see LoadSample). The column choices are then
    // rebuilt from the new heading line, keeping set columns.
    startLine_ = index;
    paraGrid_->SetText(1, 0, rowCombo_->itemText(index));
    paraGrid_->SetObject(1, 0, static_cast<CellObject>(index));
    RebuildColumnChoices();
}

void TEditWebBankForm::CmbColSelect(int index) {
    colCombo_->hide();
    const int row = colCombo_->property("row").toInt();
    // Row 0 is the start line, handled by CmbRowSelect, so only rows 1 to 6 are accepted.
    if (row < 1 || row >= kLayoutGridRows)
        return;
    columns_[static_cast<std::size_t>(row - 1)] = index;
    paraGrid_->SetText(1, row, index == 0 ? QString() : colCombo_->itemText(index));
    paraGrid_->SetObject(1, row, static_cast<CellObject>(index));
}

void TEditWebBankForm::BtnTestClick() {
    // Nothing opens unless WebAddress accepts the typed text.
    if (const std::optional<std::u16string> address = WebAddress(url1Edit_->text()))
        OpenWebAddress(*address);
}

void TEditWebBankForm::BtnOkClick() {
    // With an empty name nothing is saved and the dialog stays open.
    if (nameEdit_->text().isEmpty())
        return;
    InstitutionEdit edit;
    edit.name = nameEdit_->text().toStdU16String();
    edit.address = url1Edit_->text().toStdU16String();
    edit.csv = csvRadio_->isChecked();
    // startLine_ and the one-based columns_ are passed as held. startLine_ is -1 when no line was
    // ever set.
    edit.startLine = startLine_;
    edit.columns = columns_;
    M_TAG* saved = SaveInstitution(book_, record_, edit);
    // If the save fails, the dialog stays open and record_ keeps its old value.
    if (saved == nullptr)
        return;
    // Record() then gives the saved record, which is a new one when the dialog was opened with
    // null.
    record_ = saved;
    book_.PublishChanges();
    accept();
}

} // namespace zl
