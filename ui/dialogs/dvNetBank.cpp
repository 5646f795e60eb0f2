/*
 * Runs a modal dialog that reads a bank or card statement into a review table and posts the rows
 * the user marks into the book for the account chosen in CmbBank. Three mode buttons switch
 * PageInpType between an institution list, a statement-file page and an electronic-money page. The
 * import button either opens the chosen institution's web address or picks a file.
 * LoadStatementFile sorts the file by kind and may switch the mode, ReadStatement parses it into
 * rowsModel_, and ShowReadOutcome enables posting for ImportBtn0Click. The chosen institution
 * lives in institution_ as a book reference, and RememberChoice stores the page and institution in
 * the account's order record so BtnModeClick and CmbBankChange can restore them later.
 */
#include "ui/dialogs/dvNetBank.h"

#include "import/ConversionRules.h"
#include "import/StatementPosting.h"
#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "platform/gui/Desktop.h"
#include "store/book/Institutions.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/ImportRowsModel.h"
#include "ui/dialogs/dvEditWebBank.h"
#include "ui/dialogs/dzSelectXcngGoods.h"
#include "ui/dialogs/dzSetConvGoodsList.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/ImageCollection.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zl {
namespace {

constexpr char16_t kCaption[] = u"Zemlark";
// Program codes kept in an OutsideProgram record's body; the electronic-money buttons pass them
// negated when Shift is held, which BtnEMoneyRelease reads as a request to pick the executable
// again.
constexpr int kSuicaProgram = 10;
constexpr int kEdyProgram = 20;
// Byte offsets into an OutsideProgram body: one byte holding the program code, and a 32-bit id of
// the string record that holds the executable path.
constexpr std::size_t kProgramByteAt = 46;
constexpr std::size_t kProgramPathAt = 56;
// Wait before TakePendingHandOvers tries again while another modal window is up.
constexpr int kHandOverRetryMs = 200;
// The room a view's cell keeps around its text.
constexpr int kCellMargin = 14;

// clang-format off
constexpr const char16_t* kHelpPages[] = {u"help_11", u"help_17", u"help_18"};
// Texts written into header row 0 of BGrid, one per column.
constexpr const char16_t* kInstitutionHeaders[] = {u"番号", u"種別", u"接続する金融機関", u"WebサイトのURL"};
// clang-format on

TNetBankForm::FileChooser& Chooser() {
    // Process-wide replacement for the file dialog; while it tests true, every ChooseFile call in
    // every form goes through it instead.
    static TNetBankForm::FileChooser chooser;
    return chooser;
}

// Returns the chosen path and an encoding index, or nullopt when the user cancels or nothing is
// selected.
std::optional<TNetBankForm::ChosenFile> ChooseFile(QWidget* owner, const QString& title,
                                                   const QString& filter, bool withEncoding) {
    if (Chooser())
        return Chooser()(title, filter);
    QFileDialog dialog(owner, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QComboBox* encodings = nullptr;
    if (withEncoding) {
        // An extra combo box can only be added to Qt's own dialog, and even then layout() may
        // return null, hence the check below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        encodings = new QComboBox(&dialog);
        encodings->addItems({QStringLiteral("自動判定"), QStringLiteral("日本語(Shift-JIS)"),
                             QStringLiteral("Unicode(UTF-8)"), QStringLiteral("Unicode(UTF-16)")});
        if (auto* layout = dialog.layout())
            layout->addWidget(encodings);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The encoding index is the combo position (automatic, Shift-JIS, UTF-8, UTF-16); without the
    // combo it is 0.
    return TNetBankForm::ChosenFile{dialog.selectedFiles().first().toStdU16String(),
                                    encodings != nullptr ? encodings->currentIndex() : 0};
}

// The button that acts when the mouse is released over it, knowing whether
// Shift was held.
class ReleaseButton : public QPushButton {
public:
    ReleaseButton(const QString& text, QWidget* parent, std::function<void(bool shift)> onRelease)
        : QPushButton(text, parent), onRelease_(std::move(onRelease)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Position is tested before the base handler runs, so a press dragged off the button and
        // released outside does not fire the callback.
        const bool inside = rect().contains(event->position().toPoint());
        QPushButton::mouseReleaseEvent(event);
        if (inside && event->button() == Qt::LeftButton)
            onRelease_((event->modifiers() & Qt::ShiftModifier) != 0);
    }

private:
    std::function<void(bool)> onRelease_;
};

// Scans every OutsideProgram record and returns the first whose program byte matches; records with
// empty bodies are skipped, and nullptr means none is stored yet.
M_TAG* ProgramRecord(dzCARGO& book, int program) {
    for (M_TAG* record : book.GetRecordArray(RecordKind::OutsideProgram)) {
        const std::span<std::uint8_t> body = ReadFullBody(record);
        // Matching needs the body to reach kProgramByteAt; the codes 10 and 20 fit in the one byte
        // being compared.
        if (!body.empty() && body[kProgramByteAt] == program)
            return record;
    }
    return nullptr;
}

// An empty body gives an empty path; otherwise the id at kProgramPathAt is looked up as a string
// in the book.
std::u16string ProgramPath(dzCARGO& book, M_TAG* record) {
    const std::span<std::uint8_t> body = ReadFullBody(record);
    return body.empty() ? std::u16string() : book.GetString(GetI32(body, kProgramPathAt));
}

// Runs inside one change scope: it finds or creates the program's record, then sets the program
// byte and the path string id, replacing the old string when an id is already set.
void StoreProgramPath(dzCARGO& book, int program, const std::u16string& path) {
    const dzCARGO::ChangeScope scope(book);
    M_TAG* record = ProgramRecord(book, program);
    if (record == nullptr) {
        // 64 zeroed bytes cover both offsets (the id ends at byte 60); the first four bytes carry
        // the record kind.
        std::array<std::uint8_t, 64> body{};
        PutI32(body.data(), RecordKind::OutsideProgram);
        record = book.CreateUndatedRecord(RecordKind::OutsideProgram, body);
        // If the book cannot create the record, nothing is stored and the caller still gets no
        // error.
        if (record == nullptr)
            return;
    }
    const std::span<std::uint8_t> body = ReadFullBody(record);
    body[kProgramByteAt] = static_cast<std::uint8_t>(program);
    std::int32_t id = GetI32(body, kProgramPathAt);
    // Id 0 means no string yet; if creating one fails, 0 is written back and the path reads as
    // empty later.
    if (id != 0)
        id = book.ReplaceString(id, path);
    else if (M_TAG* text = book.CreateString(path))
        id = text->id;
    PutI32(&body[kProgramPathAt], id);
    record->MarkDirty();
}

} // namespace

// Installs the chooser used by ChooseFile for all later file and program choices.
void TNetBankForm::SetFileChooser(FileChooser chooser) {
    Chooser() = std::move(chooser);
}

// Default institutions are added only when the book has none; the list itself is filled in
// FormShow, not here.
TNetBankForm::TNetBankForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("NetBankForm"));
    setWindowTitle(QStringLiteral("電子明細表の取込"));
    if (book_.Records().FindFirstOfKind(RecordKind::Institution) == nullptr)
        AddDefaultInstitutions(book_);
    rowsModel_ = new ImportRowsModel(this);
    BuildControls();
    resize(980, 640);
}

TNetBankForm::~TNetBankForm() = default;

// A non-empty path sets importOnStart_ to -1, so FormShow queues LoadStatementFile, which then
// copies handedPath_ into filePath_.
void TNetBankForm::SetHandedPath(const std::u16string& path) {
    handedPath_ = path;
    importOnStart_ = path.empty() ? 0 : -1;
}

// Builds all widgets and wires them; the mode buttons get ids 0 to 2, and BtnModeClick uses the
// same number for the button and the PageInpType page.
void TNetBankForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("取り込む口座"), this));
    CmbBank = Named(new QComboBox(this), "CmbBank");
    CmbBank->setMinimumWidth(200);
    top->addWidget(CmbBank);
    modeButtons = new QButtonGroup(this);
    const ImageList& glyphs = TImageForm::Instance().List(ImageListId::NetBankImgListBtn);
    const char* names[] = {"BtnMode0", "BtnMode1", "BtnMode2"};
    const char16_t* captions[] = {u"金融機関から取込", u"電子明細ファイル", u"電子マネーの履歴"};
    QToolButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = MakeSpeedButton(this, names[i], captions[i], true);
        buttons[i]->setIcon(glyphs.Icon(i));
        buttons[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        modeButtons->addButton(buttons[i], i);
        top->addWidget(buttons[i]);
    }
    BtnMode0 = buttons[0];
    BtnMode1 = buttons[1];
    BtnMode2 = buttons[2];
    top->addStretch();
    LblHelp = Named(new QLabel(QStringLiteral("<u>・使い方はここをクリック</u>"), this), "LblHelp");
    LblHelp->setStyleSheet(QStringLiteral("color: blue"));
    LblHelp->setCursor(Qt::PointingHandCursor);
    top->addWidget(LblHelp);
    layout->addLayout(top);

    // Must come before the connections below, because CmbType and BGrid are created there.
    BuildSourcePages(this);
    layout->addWidget(PageInpType);

    auto* source = new QHBoxLayout;
    BtnImport = MakeButton(this, "BtnImport", u"選択した金融機関に接続", true);
    BtnCreateNew = MakeButton(this, "BtnCreateNew", u"新規作成", true);
    BtnEditBank = MakeButton(this, "BtnEditBank", u"編集", true);
    source->addWidget(BtnImport);
    source->addWidget(BtnCreateNew);
    source->addWidget(BtnEditBank);
    PnlEdit = Named(new QWidget(this), "PnlEdit");
    auto* edit = new QHBoxLayout(PnlEdit);
    edit->setContentsMargins(0, 0, 0, 0);
    BtnUp = MakeButton(PnlEdit, "BtnUp", u"上へ移動", true);
    BtnDown = MakeButton(PnlEdit, "BtnDown", u"下へ移動", true);
    BtnEdit = MakeButton(PnlEdit, "BtnEdit", u"変更", true);
    BtnRemove = MakeButton(PnlEdit, "BtnRemove", u"削除", true);
    BtnReCreate = MakeButton(PnlEdit, "BtnReCreate", u"再作成", true);
    for (QPushButton* button : {BtnUp, BtnDown, BtnEdit, BtnRemove, BtnReCreate})
        edit->addWidget(button);
    PnlEdit->hide();
    source->addWidget(PnlEdit);
    source->addStretch();
    layout->addLayout(source);

    FileLabel = Named(new QLabel(this), "FileLabel");
    layout->addWidget(FileLabel);
    reviewGrid = Named(new QTableView(this), "Grid");
    reviewGrid->setModel(rowsModel_);
    reviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    reviewGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    reviewGrid->verticalHeader()->hide();
    reviewGrid->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(reviewGrid, 1);
    // Relies on this dialog's layout already being the QVBoxLayout created above.
    BuildReviewButtons(this);

    // Switching to electronic money always refills the account combo with a different list
    // argument; other modes refill it only when it is empty.
    connect(modeButtons, &QButtonGroup::idClicked, this, [this](int id) {
        BtnModeClick(id, true);
        if (id == kElectronicMoney || CmbBank->count() == 0)
            FillAccountOrderCombo(CmbBank, id == kElectronicMoney ? 41 : 42, -1);
    });
    connect(CmbBank, &QComboBox::activated, this, [this] { CmbBankChange(); });
    connect(CmbType, &QComboBox::activated, this, [this] { CmbTypeChange(); });
    // cellClicked supplies column and row; only the row picks the institution.
    connect(BGrid, &Grid::cellClicked, this, [this](int, int row) { BGridClick(row); });
    connect(BtnImport, &QPushButton::clicked, this, [this] { BtnImportClick(); });
    connect(BtnCreateNew, &QPushButton::clicked, this, [this] { EditInstitution(false); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { EditInstitution(true); });
    connect(BtnEditBank, &QPushButton::clicked, this, [this] { BtnEditBankClick(); });
    connect(BtnRemove, &QPushButton::clicked, this, [this] { BtnRemoveClick(); });
    connect(BtnUp, &QPushButton::clicked, this, [this] { MoveInstitution(-1); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { MoveInstitution(1); });
    connect(BtnReCreate, &QPushButton::clicked, this, [this] { BtnReCreateClick(); });
}

// Adds three pages in the order institution grid, file-type page and electronic-money page, which
// is the order of the mode button ids.
void TNetBankForm::BuildSourcePages(QWidget* parent) {
    PageInpType = Named(new QStackedWidget(parent), "PageInpType");
    PageInpType->setMaximumHeight(160);
    // Row 0 of the grid is a header row; institutions start at row 1.
    BGrid = MakeGrid(PageInpType, "BGrid", 4, 2, 1, 1);
    BGrid->SetRowSelect(true);
    for (int col = 0; col < 4; ++col)
        BGrid->SetText(col, 0, kInstitutionHeaders[col]);
    PageInpType->addWidget(BGrid);

    auto* local = MakePanel(PageInpType, "TabLocal");
    auto* localLayout = new QVBoxLayout(local);
    localLayout->addWidget(new QLabel(
        QStringLiteral("コンピューターに保存されている電子明細ファイルを取り込みます。"), local));
    auto* type = new QHBoxLayout;
    type->addWidget(Named(new QLabel(QStringLiteral("ファイル形式"), local), "LblType"));
    CmbType = Named(new QComboBox(local), "CmbType");
    CmbType->setMinimumWidth(260);
    type->addWidget(CmbType);
    type->addStretch();
    localLayout->addLayout(type);
    localLayout->addStretch();
    PageInpType->addWidget(local);

    auto* money = MakePanel(PageInpType, "TabSheet1");
    auto* moneyLayout = new QVBoxLayout(money);
    // Shift at release makes the code negative, asking BtnEMoneyRelease to choose the executable
    // anew.
    BtnSuica = new ReleaseButton(
        QStringLiteral("交通系カード(Suica、PASMO、TOICA、ICOCAなど)の取込"), money,
        [this](bool shift) { BtnEMoneyRelease(shift ? -kSuicaProgram : kSuicaProgram); });
    BtnSuica->setObjectName(QStringLiteral("BtnSuica"));
    BtnEdy =
        new ReleaseButton(QStringLiteral("Edy、nanaco、WAONの取込"), money, [this](bool shift) {
            BtnEMoneyRelease(shift ? -kEdyProgram : kEdyProgram);
        });
    BtnEdy->setObjectName(QStringLiteral("BtnEdy"));
    LinkInfo = Named(new QLabel(money), "LinkInfo");
    LinkInfo->setText(
        QStringLiteral("※電子マネーの履歴取込には、ICカードリーダー<a "
                       "href=\"help_creader01\">PaSoRi(SONY製)</a>をご用意ください。"));
    // The link's href is handed on as the help page to open.
    connect(LinkInfo, &QLabel::linkActivated, this,
            [](const QString& page) { OpenHelpPageString(page); });
    moneyLayout->addWidget(BtnSuica);
    moneyLayout->addWidget(BtnEdy);
    moneyLayout->addWidget(LinkInfo);
    moneyLayout->addStretch();
    PageInpType->addWidget(money);
}

// Adds the review and posting row to the main layout; both posting buttons run ImportBtn0Click and
// are enabled together by ShowReadOutcome, while CloseBtn rejects the dialog.
void TNetBankForm::BuildReviewButtons(QWidget* parent) {
    auto* row = new QHBoxLayout;
    CheckImp = MakeButton(parent, "CheckImp", u"自動選択", true);
    SelABtn = MakeButton(parent, "SelABtn", u"全て選択", true);
    SelNBtn = MakeButton(parent, "SelNBtn", u"全て解除", true);
    CngGBtn = MakeButton(parent, "CngGBtn", u"記帳する品名(費目)を変更", true);
    ListBtn = MakeButton(parent, "ListBtn", u"品名変換リストの編集", true);
    ImportBtn0 = MakeButton(parent, "ImportBtn0", u"家計簿に記帳");
    ImportBtn1 = MakeButton(parent, "ImportBtn1", u"家計簿に記帳");
    CloseBtn = MakeButton(parent, "CloseBtn", u"閉じる", true);
    for (QPushButton* button : {CheckImp, SelABtn, SelNBtn, CngGBtn, ListBtn})
        row->addWidget(button);
    row->addStretch();
    for (QPushButton* button : {ImportBtn0, ImportBtn1, CloseBtn})
        row->addWidget(button);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    connect(CheckImp, &QPushButton::clicked, this, [this] { CheckImpClick(); });
    connect(SelABtn, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(SelNBtn, &QPushButton::clicked, this, [this] { MarkAll(false); });
    connect(CngGBtn, &QPushButton::clicked, this, [this] { CngGBtnClick(); });
    connect(ListBtn, &QPushButton::clicked, this, [this] { ListBtnClick(); });
    connect(ImportBtn0, &QPushButton::clicked, this, [this] { ImportBtn0Click(); });
    connect(ImportBtn1, &QPushButton::clicked, this, [this] { ImportBtn0Click(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Only shows the program asks for run FormShow; spontaneous ones from the window system, such as a
// restore, leave the state as it is.
void TNetBankForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Prepares each showing: fills the accounts, picks a cash account, seeds conversion rules, fills
// the institution list, selects the mode, sizes the review columns and, if a path was handed over,
// queues its import.
void TNetBankForm::FormShow() {
    FillAccountOrderCombo(CmbBank, mode_ == kElectronicMoney ? 41 : 42, -1);
    M_TAG* cash = nullptr;
    // Stops at the first cash account; with none, the first combo entry is used, and an empty
    // combo leaves cash null.
    for (int i = 0; i < CmbBank->count() && cash == nullptr; ++i) {
        M_TAG* account = ComboAccount(CmbBank, i);
        if (account != nullptr && account->kind == RecordKind::CashAccount)
            cash = account;
    }
    if (cash == nullptr && CmbBank->count() > 0)
        cash = ComboAccount(CmbBank, 0);
    cashAccount_ = book_.Records().RefOf(cash);
    // A book without rules gets the usual ones.
    if (book_.Records().FindFirstOfKind(RecordKind::ConversionRule) == nullptr)
        AddDefaultConversionRules(book_, cash);
    FillInstitutionList();
    // Any mode other than the statement-file and electronic-money pages falls back to the
    // institution list.
    BtnModeClick(mode_ == kStatementFile || mode_ == kElectronicMoney ? mode_ : kInstitutions,
                 true);
    // Lets the statement-file page pick up the mode remembered for the current account.
    if (mode_ == kStatementFile)
        CmbBankChange();
    const QFontMetrics metrics(reviewGrid->font());
    reviewGrid->verticalHeader()->setDefaultSectionSize(metrics.height() + 8);
    const int number = metrics.horizontalAdvance(QStringLiteral("番号")) + 5;
    const int mark = metrics.horizontalAdvance(QStringLiteral("適用")) + 5 + 16;
    const int date = metrics.horizontalAdvance(QStringLiteral("0000/00/00")) + kCellMargin;
    const int amount = metrics.horizontalAdvance(QStringLiteral("00,000,000")) + kCellMargin;
    const int balance = metrics.horizontalAdvance(QStringLiteral("000,000,000")) + kCellMargin;
    // Space left for the two text columns. For example, a viewport of 900 with number 30, mark 51,
    // date 80, amount 74 and balance 82 leaves 900-30-51-80-148-82-8 = 501, split 40/60 into 200
    // and 300.
    const int rest =
        reviewGrid->viewport()->width() - number - mark - date - 2 * amount - balance - 8;
    const int widths[] = {number,          mark,   date,   rest * 40 / 100,
                          rest * 60 / 100, amount, amount, balance};
    // widths holds eight entries, so this loop depends on kColumns being at most eight.
    for (int col = 0; col < ImportRowsModel::kColumns; ++col)
        reviewGrid->setColumnWidth(col, widths[col]);
    CmbBank->setFocus();
    // Queued so the load runs after showing finishes, and any message box it raises has a visible
    // parent.
    if (importOnStart_ != 0)
        QMetaObject::invokeMethod(
            this, [this] { LoadStatementFile(); }, Qt::QueuedConnection);
}

// Rows are dropped however the dialog closes.
void TNetBankForm::done(int result) {
    rowsModel_->Clear();
    QDialog::done(result);
}

int TNetBankForm::CurrentPage() const {
    return PageInpType->currentIndex();
}

M_TAG* TNetBankForm::ChosenAccount() const {
    return ComboAccount(CmbBank, CmbBank->currentIndex());
}

M_TAG* TNetBankForm::ChosenOrderRecord() const {
    return ComboRecord(CmbBank, CmbBank->currentIndex());
}

// Resolves the stored reference; a reference that no longer resolves, or resolves to a record of
// another kind, yields nullptr.
M_TAG* TNetBankForm::ChosenInstitution() {
    M_TAG* record = book_.Records().Resolve(institution_);
    return record != nullptr && record->kind == RecordKind::Institution ? record : nullptr;
}

// --- modes and accounts

void TNetBankForm::BtnModeClick(int mode, bool given) {
    // given is true for a choice the user or saved state made and false when LoadStatementFile
    // switches pages on its own; it decides whether the create button shows on the money page and
    // whether a file type is restored.
    QAbstractButton* button = modeButtons->button(mode);
    button->setChecked(true);
    PageInpType->setCurrentIndex(mode);
    std::int32_t remembered = 0;
    // The institution id this account remembered, 0 when the account has no order record.
    if (const auto body = ReadFullBody(ChosenOrderRecord()); !body.empty())
        remembered = GetI32(body, AccountOrder::kInstitutionAt);
    BtnCreateNew->setVisible(mode != kElectronicMoney || !given);
    BtnEditBank->setVisible(mode == kInstitutions);
    if (mode == kInstitutions) {
        BtnImport->setText(QStringLiteral("選択した金融機関に接続"));
        SelectInstitutionRow(remembered);
        return;
    }
    BtnImport->setText(QStringLiteral("取り込むファイルを選択"));
    // BtnEditBankClick toggles, so it is called only when the edit panel is showing, to close it.
    if (!PnlEdit->isHidden())
        BtnEditBankClick();
    if (mode == kStatementFile && given) {
        int entry = 0;
        // Entry 0 (OFX) is skipped; the last CSV entry whose record id matches wins, and no match
        // leaves OFX selected.
        for (int i = 1; i < CmbType->count(); ++i) {
            if (M_TAG* record = ComboRecord(CmbType, i);
                record != nullptr && record->id == remembered)
                entry = i;
        }
        CmbType->setCurrentIndex(entry);
        CmbTypeChange();
    } else if (mode == kElectronicMoney) {
        // Electronic money does not use an institution, so the choice is cleared.
        institution_ = {};
    }
}

// While no read statement is waiting to be posted, switching account restores the page it
// remembered, stored as page+1 so 0 means none: a stored 2 gives page 1. Rows already read are
// then auto-selected for the new account.
void TNetBankForm::CmbBankChange() {
    if (idle_) {
        if (const auto body = ReadFullBody(ChosenOrderRecord()); !body.empty()) {
            const std::int32_t remembered = GetI32(body, AccountOrder::kImportModeAt);
            if (remembered >= 1 && remembered <= 3)
                BtnModeClick(remembered - 1, true);
        }
    }
    CheckImpClick();
}

// Writes the current page+1 and the chosen institution id (0 for none) into the account's order
// record; without an order record nothing is stored.
void TNetBankForm::RememberChoice() {
    M_TAG* order = ChosenOrderRecord();
    const std::span<std::uint8_t> body = ReadFullBody(order);
    if (body.empty())
        return;
    M_TAG* institution = ChosenInstitution();
    PutI32(&body[AccountOrder::kImportModeAt], CurrentPage() + 1);
    PutI32(&body[AccountOrder::kInstitutionAt], institution != nullptr ? institution->id : 0);
    order->MarkDirty();
}

// --- institutions

void TNetBankForm::FillInstitutionList() {
    // Rebuilds both lists from the book: CmbType gets OFX at entry 0 with data 0 plus one entry
    // per CSV institution carrying the record pointer, and BGrid gets a header row, one row per
    // readable institution and a blank last row.
    CmbType->clear();
    CmbType->addItem(QStringLiteral("OFXファイル"), QVariant::fromValue<qulonglong>(0));
    const std::vector<M_TAG*> records = InstitutionRecords(book_);
    BGrid->SetRowCount(static_cast<int>(records.size()) + 2);
    for (int col = 0; col < 4; ++col)
        BGrid->SetText(col, static_cast<int>(records.size()) + 1, QString());
    int row = 1;
    for (M_TAG* record : records) {
        const std::optional<InstitutionRecord> institution = ReadInstitution(record);
        // Records that cannot be read as institutions are left out of both lists and do not take a
        // row number.
        if (!institution)
            continue;
        // Only CSV institutions become file types; OFX ones appear only in the grid.
        const bool csv = institution->fileType == InstitutionRecord::kCsv;
        if (csv) {
            CmbType->addItem(QText(institution->name) + QStringLiteral("(CSV形式)"));
            CmbType->setItemData(CmbType->count() - 1,
                                 QVariant::fromValue(reinterpret_cast<qulonglong>(record)),
                                 Qt::UserRole);
        }
        BGrid->SetText(0, row, QString::number(row));
        BGrid->SetText(1, row, csv ? QStringLiteral("CSV") : QStringLiteral("OFX"));
        BGrid->SetText(2, row, institution->name);
        BGrid->SetText(3, row, InstitutionAddress(book_, *institution));
        BGrid->SetObjectPointer(0, row, record);
        ++row;
    }
    const QFontMetrics metrics(BGrid->font());
    BGrid->SetColWidth(0, metrics.horizontalAdvance(QStringLiteral("番号")) + 5);
    BGrid->SetColWidth(1, metrics.horizontalAdvance(QStringLiteral("種別")) + 5);
    BGrid->SetColWidth(2, metrics.horizontalAdvance(QStringLiteral("　接続する金融機関　")) + 4);
    // The address column takes the remaining width but never less than 100.
    BGrid->SetColWidth(3, std::max(100, BGrid->viewport()->width() - 4 - BGrid->ColWidth(0) -
                                            BGrid->ColWidth(1) - BGrid->ColWidth(2)));
}

// Selects the row whose record has recordId, the last match winning; an id that no row carries,
// such as 0 after a removal, selects row 1. The click handler then updates institution_.
void TNetBankForm::SelectInstitutionRow(std::int32_t recordId) {
    int selected = 1;
    for (int row = 1; row < BGrid->RowCount(); ++row) {
        if (M_TAG* record = BGrid->ObjectPointer<M_TAG>(0, row);
            record != nullptr && record->id == recordId)
            selected = row;
    }
    BGrid->SetCurrentCell(0, selected);
    BGridClick(selected);
}

void TNetBankForm::BGridClick(int row) {
    // Keeps a book reference rather than the pointer, so ChosenInstitution resolves and checks it
    // on every use.
    institution_ = book_.Records().RefOf(BGrid->ObjectPointer<M_TAG>(0, row));
}

void TNetBankForm::BtnImportClick() {
    if (CurrentPage() == kInstitutions)
        ConnectInstitution();
    else
        ChooseStatementFile();
}

// Takes the current grid row as the choice and remembers it for the account before opening the
// address.
void TNetBankForm::ConnectInstitution() {
    BGridClick(BGrid->Row());
    RememberChoice();
    const std::optional<InstitutionRecord> institution = ReadInstitution(ChosenInstitution());
    if (!institution)
        return;
    const std::u16string address = InstitutionAddress(book_, *institution);
    // Only web addresses are opened: the address comes from the book.
    const QString text = QText(address);
    if (text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
        text.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        platform::OpenUrl(address);
}

// Outside the money page, a chosen institution means a CSV layout and none means OFX, which sets
// the title and filter. RememberChoice runs even when the user then cancels.
void TNetBankForm::ChooseStatementFile() {
    RememberChoice();
    QString title = QStringLiteral("インポートするファイルを開く");
    QString filter = QStringLiteral("CSVファイル(*.csv);;OFXファイル(*.ofx);;全てのファイル(*)");
    if (CurrentPage() != kElectronicMoney) {
        const bool csv = ChosenInstitution() != nullptr;
        title += csv ? QStringLiteral("(CSV形式)") : QStringLiteral("(OFX形式)");
        filter = csv ? QStringLiteral("CSVファイル(*.csv);;全てのファイル(*)")
                     : QStringLiteral("OFXファイル(*.ofx);;全てのファイル(*)");
    }
    const std::optional<ChosenFile> chosen = ChooseFile(this, title, filter, true);
    if (!chosen)
        return;
    filePath_ = chosen->path;
    encoding_ = chosen->encoding;
    // Clearing this makes LoadStatementFile use filePath_ instead of a handed-over path.
    importOnStart_ = 0;
    LoadStatementFile();
}

void TNetBankForm::CmbTypeChange() {
    // The item data is a raw record pointer; OFX carries 0, which leaves no institution.
    const auto record = reinterpret_cast<M_TAG*>(CmbType->currentData().value<qulonglong>());
    institution_ = book_.Records().RefOf(record);
    BtnImport->setEnabled(true);
    // A file already read but not ready to post, as after LoadStatementFile asked for a CSV type,
    // is read again with the new type.
    if (!filePath_.empty() && !ImportBtn0->isEnabled())
        LoadStatementFile();
}

void TNetBankForm::BtnEditBankClick() {
    // Toggles the edit panel and switches the button caption to match.
    const bool editing = PnlEdit->isHidden();
    PnlEdit->setVisible(editing);
    BtnEditBank->setText(editing ? QStringLiteral("編集完了") : QStringLiteral("編集"));
}

void TNetBankForm::EditInstitution(bool existing) {
    // Editing needs a grid row that carries a record; creating passes nullptr. The list is
    // refilled only when the editor is accepted.
    M_TAG* record = existing ? BGrid->ObjectPointer<M_TAG>(0, BGrid->Row()) : nullptr;
    if (existing && record == nullptr)
        return;
    TEditWebBankForm editor(book_, record, this);
    editor.setFont(font());
    if (editor.exec() == QDialog::Accepted)
        FillInstitutionList();
}

void TNetBankForm::BtnRemoveClick() {
    M_TAG* record = BGrid->ObjectPointer<M_TAG>(0, BGrid->Row());
    if (record == nullptr ||
        ShowMessageBox(u"削除します。よろしいですか？", kCaption, kMessageAskYesNo) != 1)
        return;
    // The id is taken before deletion so the order records can still be matched after the record
    // is gone.
    const std::int32_t id = record->id;
    const dzCARGO::ChangeScope scope(book_);
    DeleteInstitution(book_, record);
    // Every account in the combo that remembered the removed institution is reset to 0.
    for (int i = 0; i < CmbBank->count(); ++i) {
        M_TAG* order = ComboRecord(CmbBank, i);
        const std::span<std::uint8_t> body = ReadFullBody(order);
        if (!body.empty() && GetI32(body, AccountOrder::kInstitutionAt) == id) {
            PutI32(&body[AccountOrder::kInstitutionAt], 0);
            order->MarkDirty();
        }
    }
    institution_ = {};
    FillInstitutionList();
    SelectInstitutionRow(0);
}

void TNetBankForm::MoveInstitution(int step) {
    const int row = BGrid->Row();
    M_TAG* record = BGrid->ObjectPointer<M_TAG>(0, row);
    // At either end of the list, or on the header or blank row, the neighbour has no record and
    // nothing moves.
    M_TAG* other = BGrid->ObjectPointer<M_TAG>(0, row + step);
    if (record == nullptr || other == nullptr)
        return;
    // The list order of the records is the institutions' order.
    if (step < 0)
        book_.PlaceRecordBefore(record, other);
    else
        book_.PlaceRecordBefore(other, record);
    FillInstitutionList();
    BGrid->SetCurrentCell(0, row + step);
    BGridClick(row + step);
}

// Needs at least one institution row and a confirmation; built-in institutions are deleted and
// added again, while user-made ones stay.
void TNetBankForm::BtnReCreateClick() {
    if (BGrid->ObjectPointer<M_TAG>(0, 1) == nullptr ||
        ShowMessageBox(u"取込設定を再作成します。\nよろしいですか？", kCaption, kMessageAskYesNo) !=
            1)
        return;
    const dzCARGO::ChangeScope scope(book_);
    std::vector<std::int32_t> deleted;
    for (M_TAG* record : InstitutionRecords(book_)) {
        if (const auto institution = ReadInstitution(record);
            institution && institution->IsBuiltIn()) {
            deleted.push_back(record->id);
            DeleteInstitution(book_, record);
        }
    }
    // Only the accounts that remembered a deleted institution forget it.
    for (int i = 0; i < CmbBank->count(); ++i) {
        M_TAG* order = ComboRecord(CmbBank, i);
        const std::span<std::uint8_t> body = ReadFullBody(order);
        if (!body.empty() &&
            std::ranges::find(deleted, GetI32(body, AccountOrder::kInstitutionAt)) !=
                deleted.end()) {
            PutI32(&body[AccountOrder::kInstitutionAt], 0);
            order->MarkDirty();
        }
    }
    institution_ = {};
    AddDefaultInstitutions(book_);
    FillInstitutionList();
    SelectInstitutionRow(0);
}

// --- electronic money

void TNetBankForm::BtnEMoneyRelease(int program) {
    // A negative code asks to choose the executable again; a stored path is also ignored when the
    // file no longer exists. A newly chosen path is stored in the book and approved for this form
    // at once.
    const bool askAgain = program < 0;
    program = std::abs(program);
    std::u16string path = ProgramPath(book_, ProgramRecord(book_, program));
    if (askAgain || path.empty() || !QFileInfo::exists(QText(path)))
        path.clear();
    if (path.empty()) {
        ShowMessageBox(
            std::u16string(u"この機能を利用するには、外部アプリケーションが必要です。\n\n外部"
                           u"アプリをインストールして、実行ファイルを設定してください。\n※"
                           u"アプリケーションは無償で入手できます。\n\n") +
                (program == kSuicaProgram ? u"必要な外部アプリケーション: SFCardViewer2"
                                          : u"必要な外部アプリケーション: Felica2Money"),
            kCaption, kMessageInfo);
        const std::optional<ChosenFile> chosen =
            ChooseFile(this, QStringLiteral("外部アプリケーションを設定する"),
                       QStringLiteral("EXEファイル(*.exe);;全てのファイル(*)"), false);
        // Cancelling the program choice ends the action without running anything or remembering
        // the mode.
        if (!chosen)
            return;
        path = chosen->path;
        StoreProgramPath(book_, program, path);
        approvedPrograms_.append(QText(path));
    }
    // A program named by the book itself runs only when the user agrees.
    if (!approvedPrograms_.contains(QText(path))) {
        if (ShowMessageBox(u"次のプログラムを起動します。よろしいですか？\n\n" + path, kCaption,
                           kMessageAskYesNo) != 1)
            return;
        approvedPrograms_.append(QText(path));
    }
    platform::StartProgram(path, {});
    // Focus goes to the import button so the next step is choosing the exported history file.
    if (program == kSuicaProgram)
        BtnImport->setFocus();
    RememberChoice();
}

// --- reading

void TNetBankForm::WMImportFile(const QString& path) {
    // Queues the path, then tries to take it right away.
    heldHandOvers_.append(path);
    TakePendingHandOvers();
}

// A file handed over while a question or another dialog is up waits: the
// rows under review must not change beneath it.
void TNetBankForm::TakePendingHandOvers() {
    // Paths are loaded in arrival order; when another modal window is active the loop stops and is
    // retried after kHandOverRetryMs, keeping the remaining paths queued. importOnStart_ set to -1
    // makes LoadStatementFile read handedPath_.
    while (!heldHandOvers_.isEmpty()) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != this) {
            QTimer::singleShot(kHandOverRetryMs, this, [this] { TakePendingHandOvers(); });
            return;
        }
        importOnStart_ = -1;
        handedPath_ = heldHandOvers_.takeFirst().toStdU16String();
        LoadStatementFile();
    }
}

// Sorts the file by kind before reading: OFX clears the institution and leaves the money page; CSV
// is checked for card history; refused files only get a message. Accepted files are copied beside
// the book and then read.
void TNetBankForm::LoadStatementFile() {
    if (importOnStart_ != 0)
        filePath_ = handedPath_;
    switch (StatementFileKindOf(filePath_)) {
    case StatementFileKind::Ofx:
        institution_ = {};
        CmbType->setCurrentIndex(0);
        if (CurrentPage() == kElectronicMoney)
            BtnModeClick(kStatementFile, false);
        break;
    case StatementFileKind::Csv: {
        // nullopt means the file could not be judged and is refused; true means card history and
        // moves to the money page.
        const std::optional<bool> card = IsCardHistory(MString(filePath_), encoding_);
        if (!card) {
            ShowMessageBox(RefusedFileMessage(filePath_), nullptr, kMessageInfo);
            return;
        }
        if (*card) {
            BtnModeClick(kElectronicMoney, true);
        } else if (ChosenInstitution() == nullptr) {
            BtnModeClick(kStatementFile, false);
            ShowMessageBox(kChooseCsvTypeMessage, nullptr, kMessageInfo);
            CmbType->setFocus();
            CmbType->showPopup();
            return;
        }
        break;
    }
    case StatementFileKind::Refused:
        ShowMessageBox(RefusedFileMessage(filePath_), nullptr, kMessageInfo);
        return;
    }
    KeepStatementCopy(filePath_, book_.BookPath().Str());
    ReadStatement();
}

// Picks the parser from the page and the chosen institution's file type: money page, CSV layout,
// otherwise OFX. Rows are prepared against the chosen account before the model takes them.
void TNetBankForm::ReadStatement() {
    StatementRead read;
    const MString path(filePath_);
    if (CurrentPage() == kElectronicMoney) {
        read = ReadEMoneyHistory(path, encoding_);
    } else if (const std::optional<InstitutionRecord> layout = ReadInstitution(ChosenInstitution());
               layout && layout->fileType == InstitutionRecord::kCsv) {
        read = ReadInstitutionCsv(path, *layout, encoding_);
    } else {
        read = ReadOfxStatement(path);
    }
    // Info is replaced only when the read supplies it, so an earlier statement's info can remain.
    if (read.info)
        statementInfo_ = *read.info;
    newestFirst_ = read.newestFirst;
    PrepareStatementRows(book_, ChosenAccount(), read.rows);
    rowsModel_->SetRows(std::move(read.rows));
    ShowReadOutcome(read);
    // Rows start unadjusted; auto-select stays off until MarkAll turns it back on.
    CheckImp->setEnabled(false);
}

// Shows the file name elided in the middle within at least 80 pixels, plus the statement info when
// no institution is chosen. A failed read shows the error and fault list and keeps posting off; a
// sound one enables posting.
void TNetBankForm::ShowReadOutcome(const StatementRead& read) {
    const QString prefix = QStringLiteral("  取込ファイル: ");
    const QFontMetrics metrics(FileLabel->font());
    QString label =
        prefix +
        metrics.elidedText(QText(filePath_), Qt::ElideMiddle,
                           std::max(80, FileLabel->width() - metrics.horizontalAdvance(prefix)));
    if (ChosenInstitution() == nullptr)
        label += QStringLiteral("\n") + QText(statementInfo_);
    FileLabel->setText(label);
    const bool sound = read.result == StatementError::kNone;
    if (!sound) {
        std::u16string message = StatementFaultMessage(read.result, read.errorPlace);
        const std::u16string faults = StatementFaultList(read);
        if (!faults.empty())
            message += u"\n\n" + faults;
        ShowMessageBox(message, kCaption, kMessageInfo);
    } else {
        // Stops CmbBankChange from switching pages while rows wait to be posted, and fixes the
        // source name used in the posting question.
        idle_ = false;
        sourceName_ = SourceName();
    }
    ImportBtn0->setEnabled(sound);
    ImportBtn1->setEnabled(sound);
    CloseBtn->setText(sound ? QStringLiteral("キャンセル") : QStringLiteral("閉じる"));
    if (sound)
        ImportBtn0->setFocus();
}

// An institution gives its name and file type; otherwise the page decides, the file page using the
// current type caption.
std::u16string TNetBankForm::SourceName() {
    if (const std::optional<InstitutionRecord> institution = ReadInstitution(ChosenInstitution()))
        return institution->name +
               (institution->fileType == InstitutionRecord::kOfx ? u"(OFX)" : u"(CSV)");
    switch (CurrentPage()) {
    case kStatementFile:
        return CmbType->currentText().toStdU16String();
    case kElectronicMoney:
        return u"電子マネー";
    default:
        return u"OFX";
    }
}

// --- review and posting

void TNetBankForm::CheckImpClick() {
    // Marks rows by matching them against the chosen account's existing entries, then disables
    // itself until MarkAll enables it again; with no rows it does nothing.
    if (rowsModel_->Empty())
        return;
    AutoSelectRows(book_, ChosenAccount(), rowsModel_->Rows());
    rowsModel_->RowsChanged();
    CheckImp->setEnabled(false);
}

void TNetBankForm::MarkAll(bool marked) {
    if (rowsModel_->Empty())
        return;
    rowsModel_->MarkAll(marked);
    CheckImp->setEnabled(true);
}

void TNetBankForm::CngGBtnClick() {
    // Works on the current review row only if it has an item; a non-null dialog result means a
    // change, which reapplies the conversion rules to every row.
    StatementRow* row = rowsModel_->RowAt(reviewGrid->currentIndex().row());
    if (row != nullptr && row->data.Item != nullptr) {
        if (ShowXcngGoodsDialog(this, book_, nullptr, &row->data) != nullptr)
            ApplyConversionRules(book_, rowsModel_->Rows());
        rowsModel_->RowsChanged();
    }
    reviewGrid->setFocus();
}

void TNetBankForm::ListBtnClick() {
    // The rules are reapplied to all rows however the list editor closed, since it may have
    // changed them.
    TConvGoodsForm list(book_, this);
    list.setFont(font());
    list.exec();
    ApplyConversionRules(book_, rowsModel_->Rows());
    rowsModel_->RowsChanged();
    reviewGrid->setFocus();
}

void TNetBankForm::ImportBtn0Click() {
    // Needs rows and an account, and the user's yes, before posting with the order the statement
    // was read in.
    M_TAG* account = ChosenAccount();
    if (rowsModel_->Empty() || account == nullptr)
        return;
    if (ShowMessageBox(PostingQuestion(sourceName_, book_.GetAccountName(account->id)), kCaption,
                       kMessageAskYesNo) != 1)
        return;
    const PostingOutcome outcome =
        PostStatementRows(book_, account, rowsModel_->Rows(), newestFirst_);
    rowsModel_->RowsChanged();
    // After posting, switching account may again restore its remembered page.
    idle_ = true;
    // Nothing posted leaves the form as it was for another try.
    if (outcome.posted == 0)
        return;
    imported_ = 1;
    // Later loads use filePath_ instead of the handed-over path.
    importOnStart_ = 0;
    CloseBtn->setText(QStringLiteral("閉じる"));
    // A failed save has been told by the book; success is told only when true.
    if (outcome.saved)
        ShowMessageBox(kPostedMessage, kCaption, kMessageInfo);
}

// Runs the form modally; whileOpen gets the form before exec and nullptr after, so a caller holds
// the pointer only while the form is open. The result is true when Imported() reports 1, which
// ImportBtn0Click sets in imported_ once rows are posted.
bool RunNetBankImport(QWidget* owner, dzCARGO& book, int mode, const std::u16string& handedPath,
                      const std::function<void(TNetBankForm*)>& whileOpen) {
    TNetBankForm form(book, owner);
    if (owner != nullptr)
        form.setFont(owner->font());
    form.SetMode(mode);
    form.SetHandedPath(handedPath);
    if (whileOpen)
        whileOpen(&form);
    form.exec();
    if (whileOpen)
        whileOpen(nullptr);
    return form.Imported() == 1;
}

} // namespace zl
