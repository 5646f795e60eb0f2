/*
 * Edits one financial institution's record for importing online statements: its name, its web
 * address and, for CSV, the line where the data starts and which columns hold the date, two
 * descriptions, deposit, withdrawal and balance. ShowRecord loads the record into ParaGrid.
 * Opening a sample CSV fills SampleGrid and the two drop-down lists. Clicking column 1 of ParaGrid
 * lays CmbRow or CmbCol over that cell, and a pick writes startLine_ or columns_, which the
 * ParaGrid cells mirror as text and object. OK packs these into an InstitutionEdit, saves it with
 * SaveInstitution, publishes the book's changes and closes.
 */
#include "ui/dialogs/dvEditWebBank.h"

#include "import/InstitutionSample.h"
#include "lib/Csv.h"
#include "platform/gui/Desktop.h"
#include "store/book/Institutions.h"
#include "store/book/dzCargo.h"
#include "ui/widgets/Grid.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zl {
namespace {
// At most this many lines of a sample file are read.
constexpr int kSampleLines = 99;
// Row 0 of ParaGrid is the start line, and rows 1 to 6 are the six columns stored in
// columns_[0..5].
constexpr int kLayoutGridRows = 7;

// clang-format off
constexpr std::u16string_view kRowTitles[kLayoutGridRows] = {
    u"データ開始行", u"日付データ列", u"取引内容1列", u"取引内容2列", u"入金データ列", u"出金データ列", u"残高データ列"};
// Each hint is shown in column 2 beside the matching title row.
constexpr std::u16string_view kRowHints[kLayoutGridRows] = {
    u"←設定を変更する場合は、左列の該当箇所をクリックしてください。", u"",
    u"摘要や内容、利用先の記載されている列を指定してください。",
    u"摘要や内容の詳細情報がある場合、列を指定してください。",
    u"クレジット利用明細の場合は、空欄にしてください。",
    u"クレジット利用明細の場合は、利用金額列または請求金額列を指定してください。",
    u"クレジット利用明細の場合は、空欄にしてください。"};
// clang-format on

TEditWebBankForm::SampleChooser& Chooser() {
    // A single static chooser is shared by every instance. While it holds a callable, OpnCsvClick
    // calls it instead of showing a file dialog.
    static TEditWebBankForm::SampleChooser chooser;
    return chooser;
}

QString Q(std::u16string_view text) {
    // Uses the view's length, so the text needs no terminator.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ColumnText(int oneBased) {
    // ColumnText(3) gives "3列目"; 0 or a negative value gives an empty string, which stands for no
    // column.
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

void TEditWebBankForm::SetSampleChooser(SampleChooser chooser) {
    // Replaces the chooser for every dialog created afterwards.
    Chooser() = std::move(chooser);
}

TEditWebBankForm::TEditWebBankForm(dzCARGO& book, M_TAG* record, QWidget* parent)
    : QDialog(parent), book_(book), record_(record) {
    setObjectName(QStringLiteral("EditWebBankForm"));
    setWindowTitle(QStringLiteral("電子明細表の取込設定"));
    BuildControls();
    // Runs after BuildControls because it fills the widgets.
    ShowRecord();
}

TEditWebBankForm::~TEditWebBankForm() = default;

void TEditWebBankForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("データを取り込む金融機関名"), this), 0, 0);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(80);
    // IME is switched on for the name and off for the web address.
    platform::ImeOn(EditName);
    top->addWidget(EditName, 0, 1);
    top->addWidget(
        new QLabel(QStringLiteral("金融機関のホームページまたはログインページのURL"), this), 1, 0);
    EditUrl1 = new QLineEdit(this);
    EditUrl1->setObjectName(QStringLiteral("EditUrl1"));
    EditUrl1->setMaxLength(512);
    EditUrl1->setToolTip(QStringLiteral("(この項目は自由入力です)"));
    platform::ImeOff(EditUrl1);
    top->addWidget(EditUrl1, 1, 1);
    BtnTest = new QPushButton(QStringLiteral("テスト"), this);
    BtnTest->setObjectName(QStringLiteral("BtnTest"));
    top->addWidget(BtnTest, 1, 2);
    layout->addLayout(top);

    FileTypePanel = new QGroupBox(QStringLiteral("  電子明細表の形式"), this);
    FileTypePanel->setObjectName(QStringLiteral("FileTypePanel"));
    auto* types = new QHBoxLayout(FileTypePanel);
    RadioCSV = new QRadioButton(QStringLiteral("CSV"), FileTypePanel);
    RadioCSV->setObjectName(QStringLiteral("RadioCSV"));
    RadioCSV->setChecked(true);
    RadioOFX = new QRadioButton(QStringLiteral("OFX"), FileTypePanel);
    RadioOFX->setObjectName(QStringLiteral("RadioOFX"));
    types->addWidget(RadioCSV);
    types->addWidget(RadioOFX);
    types->addStretch();
    FileTypePanel->setEnabled(false); // the file type cannot be changed
    layout->addWidget(FileTypePanel);

    GrpCsv = new QGroupBox(QStringLiteral(" CSVファイルの取込設定 "), this);
    GrpCsv->setObjectName(QStringLiteral("GrpCsv"));
    auto* csv = new QVBoxLayout(GrpCsv);
    auto* open = new QHBoxLayout;
    OpnCsv = new QPushButton(QStringLiteral("設定するCSVファイルを開く"), GrpCsv);
    OpnCsv->setObjectName(QStringLiteral("OpnCsv"));
    CmbEncoding = new QComboBox(GrpCsv);
    CmbEncoding->setObjectName(QStringLiteral("CmbEncoding"));
    CmbEncoding->addItems({QStringLiteral("自動判定"), QStringLiteral("日本語(Shift-JIS)"),
                           QStringLiteral("Unicode(UTF-8)"), QStringLiteral("Unicode(UTF-16)")});
    LblFile = new QLabel(
        QStringLiteral("←金融機関からダウンロードしたCSVファイルを開いてください。"), GrpCsv);
    LblFile->setObjectName(QStringLiteral("LblFile"));
    open->addWidget(OpnCsv);
    open->addWidget(CmbEncoding);
    open->addWidget(LblFile, 1);
    csv->addLayout(open);

    // Column 0 holds the fixed titles, column 1 the chosen values and column 2 the hints.
    ParaGrid = new Grid(GrpCsv);
    ParaGrid->setObjectName(QStringLiteral("ParaGrid"));
    ParaGrid->SetColCount(3);
    ParaGrid->SetRowCount(kLayoutGridRows);
    ParaGrid->SetFixedRows(0);
    ParaGrid->SetFixedCols(1);
    for (int row = 0; row < kLayoutGridRows; ++row) {
        ParaGrid->SetText(0, row, kRowTitles[row]);
        ParaGrid->SetText(2, row, kRowHints[row]);
    }
    csv->addWidget(ParaGrid);
    // The lists are children of the viewport, so the cell rectangles from visualRect place them
    // directly over a cell.
    CmbRow = new QComboBox(ParaGrid->viewport());
    CmbRow->setObjectName(QStringLiteral("CmbRow"));
    CmbRow->hide();
    CmbCol = new QComboBox(ParaGrid->viewport());
    CmbCol->setObjectName(QStringLiteral("CmbCol"));
    CmbCol->hide();

    // Row 0 holds the column headings and column 0 the line labels; the grid starts at 2 by 2
    // until a sample is loaded.
    SampleGrid = new Grid(GrpCsv);
    SampleGrid->setObjectName(QStringLiteral("Grid"));
    SampleGrid->SetColCount(2);
    SampleGrid->SetRowCount(2);
    SampleGrid->SetFixedRows(1);
    SampleGrid->SetFixedCols(1);
    csv->addWidget(SampleGrid, 1);
    layout->addWidget(GrpCsv, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("設定"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnEsc = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnEsc->setObjectName(QStringLiteral("BtnEsc"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnEsc);
    layout->addLayout(buttons);

    connect(BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
    connect(OpnCsv, &QPushButton::clicked, this, [this] { OpnCsvClick(); });
    connect(ParaGrid, &Grid::cellClicked, this, [this](int c, int r) { ParaGridClick(c, r); });
    // activated fires only on a user's pick, so filling the lists in code does not write back into
    // columns_ or startLine_.
    connect(CmbRow, &QComboBox::activated, this, [this](int i) { CmbRowSelect(i); });
    connect(CmbCol, &QComboBox::activated, this, [this](int i) { CmbColSelect(i); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnEsc, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 560);
}

void TEditWebBankForm::showEvent(QShowEvent* event) {
    // Sizes are set after the base show, once the font metrics and the viewport width fit the
    // shown dialog. For example, a title 72 pixels wide gives column widths of 80 and 160, and the
    // hint column takes the rest of the viewport, but never less than 100.
    QDialog::showEvent(event);
    const int titleWidth = fontMetrics().horizontalAdvance(QStringLiteral("データ開始行")) + 8;
    ParaGrid->SetColWidth(0, titleWidth);
    ParaGrid->SetColWidth(1, titleWidth * 2);
    ParaGrid->SetColWidth(2, std::max(100, ParaGrid->viewport()->width() - titleWidth * 3));
    // The row height never exceeds 24, and ParaGrid is made exactly tall enough for its seven rows
    // plus 10 pixels.
    const int rowHeight = std::min(CmbRow->sizeHint().height(), 24);
    ParaGrid->SetDefaultRowHeight(rowHeight);
    SampleGrid->SetDefaultRowHeight(rowHeight);
    ParaGrid->setFixedHeight(rowHeight * kLayoutGridRows + 10);
    CmbRow->setFixedWidth(titleWidth * 2);
    CmbCol->setFixedWidth(titleWidth * 2);
}

void TEditWebBankForm::ShowRecord() {
    const std::optional<InstitutionRecord> institution = ReadInstitution(record_);
    if (institution) {
        EditName->setText(Q(institution->name));
        EditUrl1->setText(Q(InstitutionAddress(book_, *institution)));
        RadioCSV->setChecked(institution->IsCsv());
        RadioOFX->setChecked(!institution->IsCsv());
        if (institution->IsCsv()) {
            // For example, a stored startRow of 0 gives startLine_ 1 and a start cell that reads
            // "2行目".
            startLine_ = institution->startRow + 1;
            ParaGrid->SetText(1, 0, QString::number(startLine_ + 1) + QStringLiteral("行目"));
            ParaGrid->SetObject(1, 0, static_cast<CellObject>(startLine_));
            // The order matches ParaGrid rows 1 to 6 and columns_[0..5]. A stored second
            // description column of 0 is replaced with kNoColumn before the conversion.
            const int nibbles[6] = {institution->dateColumn,
                                    institution->description1Column,
                                    institution->description2Column == 0
                                        ? InstitutionRecord::kNoColumn
                                        : institution->description2Column,
                                    institution->depositColumn,
                                    institution->withdrawalColumn,
                                    institution->balanceColumn};
            // Stored columns are zero-based and the cells are one-based, so a stored 2 shows as
            // "3列目". A one-based value of 16 or more becomes 0, which means no column.
            for (int i = 0; i < 6; ++i)
                SetColumnCell(i + 1, nibbles[i] + 1 >= 16 ? 0 : nibbles[i] + 1);
        }
        // Built-in banks get their radio buttons disabled, which makes RadioFileTypeClick disable
        // the CSV settings.
        if (institution->origin == InstitutionRecord::kBuiltInBank) {
            RadioCSV->setEnabled(false);
            RadioOFX->setEnabled(false);
        }
    }
    // Also runs when there is no record; the CSV radio is then checked and enabled, so the CSV
    // settings stay editable.
    RadioFileTypeClick();
}

void TEditWebBankForm::RadioFileTypeClick() {
    // isEnabledTo(FileTypePanel) ignores the panel's own disabled state set in BuildControls, so
    // only a radio that was disabled itself blocks editing.
    const bool editable = RadioCSV->isChecked() && RadioCSV->isEnabledTo(FileTypePanel);
    GrpCsv->setEnabled(editable);
    OpnCsv->setEnabled(editable);
}

void TEditWebBankForm::SetColumnCell(int row, int column) {
    // row must be between 1 and 6. Column 0 leaves the cell empty.
    columns_[static_cast<std::size_t>(row - 1)] = column;
    ParaGrid->SetText(1, row, ColumnText(column));
    ParaGrid->SetObject(1, row, static_cast<CellObject>(column));
}

void TEditWebBankForm::OpnCsvClick() {
    std::optional<std::u16string> path;
    if (Chooser()) {
        path = Chooser()();
    } else {
        QFileDialog dialog(this, QStringLiteral("CSVファイルを開く"));
        dialog.setNameFilters(
            {QStringLiteral("CSVファイル(*.csv *.CSV)"), QStringLiteral("全てのファイル(*)")});
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front().toStdU16String();
    }
    // If the file choice is cancelled, the current sample and its settings stay as they are.
    if (path)
        LoadSample(*path);
}

// Also discards the column choices, including any loaded from the record, so guesses from the new
// sample can fill every slot.
void TEditWebBankForm::ClearSample() {
    startLine_ = -1;
    CmbRow->clear();
    for (int row = 0; row < kLayoutGridRows; ++row) {
        ParaGrid->SetText(1, row, QString());
        ParaGrid->SetObject(1, row, 0);
    }
    columns_ = {};
    SampleGrid->SetRowCount(2);
    SampleGrid->SetColCount(2);
    SampleGrid->SetText(0, 1, QString());
    SampleGrid->SetText(1, 1, QString());
}

void TEditWebBankForm::LoadSample(const std::u16string& path) {
    MFILE file;
    // If the file cannot be opened, the function returns before ClearSample, so the previous
    // sample stays.
    if (!file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyNone))
        return;
    ClearSample();
    ByteStream stream(file);
    CWord word;
    std::vector<std::vector<std::u16string>> lines;
    std::vector<int> counts;
    // Reading stops after 99 lines or when ReadLine fails. The encoding is the combo's index, with
    // 0 meaning automatic detection. Each line keeps at most 40 fields.
    while (static_cast<int>(lines.size()) < kSampleLines &&
           word.ReadLine(stream, CmbEncoding->currentIndex())) {
        std::vector<std::u16string>& fields = lines.emplace_back();
        for (int i = 0; i < word.Count() && i < 40; ++i)
            fields.emplace_back(word.Field(i));
        counts.push_back(static_cast<int>(fields.size()));
    }
    startLine_ = SampleStartLine(counts);
    // For example, field counts of {3, 8, 8} give 8 columns and a grid 9 columns wide, counting
    // the label column.
    fieldCount_ = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // Line r goes in grid row r + 1 because row 0 holds the headings.
    SampleGrid->SetRowCount(static_cast<int>(lines.size()) + 2);
    SampleGrid->SetColCount(fieldCount_ + 1);
    for (int c = 1; c <= fieldCount_; ++c)
        SampleGrid->SetText(c, 0, ColumnText(c));
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        SampleGrid->SetText(0, row, QString::number(row) + QStringLiteral("行目"));
        for (std::size_t c = 0; c < lines[r].size(); ++c)
            SampleGrid->SetText(static_cast<int>(c) + 1, row, lines[r][c]);
        const QString first = lines[r].empty() ? QString() : Q(lines[r][0]);
        // CmbRow item r describes line r, so the item's index is the value used for startLine_.
        CmbRow->addItem(QString::number(row) + QStringLiteral("行目 (") + first + u')');
    }
    // A start line outside the list keeps the cell text cleared by ClearSample, but its value is
    // still stored as the cell object.
    if (startLine_ >= 0 && startLine_ < CmbRow->count())
        ParaGrid->SetText(1, 0, CmbRow->itemText(startLine_));
    ParaGrid->SetObject(1, 0, static_cast<CellObject>(startLine_));
    sampleOpen_ = true;
    RebuildColumnChoices();
    const QString shown =
        fontMetrics().elidedText(Q(path), Qt::ElideMiddle, std::max(100, LblFile->width() - 60));
    LblFile->setText(QStringLiteral(" File: ") + shown);
}

void TEditWebBankForm::RebuildColumnChoices() {
    // For example, with startLine_ 2 (the item "3行目"), the headings come from grid row 2, which is
    // the line just above the start line. The current cell is row 3, capped at the last row.
    SampleGrid->SetTopRow(std::max(1, startLine_));
    SampleGrid->SetCurrentCell(1, std::min(SampleGrid->RowCount() - 1, startLine_ + 1));
    CmbCol->clear();
    // The blank first item means no column, so item index c is column c.
    CmbCol->addItem(QString());
    std::vector<std::u16string> headings;
    for (int c = 1; c <= fieldCount_; ++c) {
        QString text = ColumnText(c);
        const QString heading = startLine_ > 0 ? SampleGrid->Text(c, startLine_) : QString();
        if (!heading.isEmpty())
            text += QStringLiteral(" (") + heading + u')';
        headings.push_back(heading.toStdU16String());
        CmbCol->addItem(text);
    }
    // Guesses fill only the slots that are still 0, so columns already chosen by the user are
    // kept.
    std::array<int, kLayoutRows> guessed = columns_;
    GuessColumns(headings, guessed);
    for (int i = 0; i < kLayoutRows; ++i) {
        if (columns_[static_cast<std::size_t>(i)] == 0 && guessed[static_cast<std::size_t>(i)] != 0)
            SetColumnCell(i + 1, guessed[static_cast<std::size_t>(i)]);
    }
}

void TEditWebBankForm::ParaGridClick(int col, int row) {
    CmbRow->hide();
    CmbCol->hide();
    // The lists open only over column 1, and only after a sample is loaded. Any click hides an
    // open list first.
    if (col != 1 || !sampleOpen_)
        return;
    QComboBox* list = row == 0 ? CmbRow : CmbCol;
    const QRect cell = ParaGrid->visualRect(ParaGrid->model()->index(row, col));
    list->setGeometry(cell.x(), cell.y(), list->width(), cell.height());
    // The list preselects the item matching the cell's text, or the first item if none matches.
    const int found = list->findText(ParaGrid->Text(1, row));
    list->setCurrentIndex(found >= 0 ? found : 0);
    // Records the target row so that CmbColSelect knows which slot to write.
    list->setProperty("row", row);
    list->show();
    list->setFocus();
}

void TEditWebBankForm::CmbRowSelect(int index) {
    CmbRow->hide();
    // Item i means sample line i. The column headings and guesses are then refreshed, and columns
    // already set keep their values.
    startLine_ = index;
    ParaGrid->SetText(1, 0, CmbRow->itemText(index));
    ParaGrid->SetObject(1, 0, static_cast<CellObject>(index));
    RebuildColumnChoices();
}

void TEditWebBankForm::CmbColSelect(int index) {
    CmbCol->hide();
    const int row = CmbCol->property("row").toInt();
    // Only rows 1 to 6 hold columns; any other row writes nothing.
    if (row < 1 || row >= kLayoutGridRows)
        return;
    columns_[static_cast<std::size_t>(row - 1)] = index;
    ParaGrid->SetText(1, row, index == 0 ? QString() : CmbCol->itemText(index));
    ParaGrid->SetObject(1, row, static_cast<CellObject>(index));
}

void TEditWebBankForm::BtnTestClick() {
    if (const std::optional<std::u16string> address = WebAddress(EditUrl1->text()))
        platform::OpenUrl(*address);
}

void TEditWebBankForm::BtnOkClick() {
    // With an empty name, the click is ignored and the dialog stays open.
    if (EditName->text().isEmpty())
        return;
    InstitutionEdit edit;
    edit.name = EditName->text().toStdU16String();
    edit.address = EditUrl1->text().toStdU16String();
    edit.csv = RadioCSV->isChecked();
    edit.startLine = startLine_;
    edit.columns = columns_;
    M_TAG* saved = SaveInstitution(book_, record_, edit);
    // If saving fails, the dialog stays open and record_ keeps pointing to the old record.
    if (saved == nullptr)
        return;
    // Later code reads record_ as the record SaveInstitution returned, and the book's changes are
    // published before the dialog closes.
    record_ = saved;
    book_.PublishChanges();
    accept();
}

} // namespace zl
