// zemlark-random-input --seed N [--seconds S] [--events N] [--folder DIR]:
// the real main window on a generated book of 20,000 entries. First a
// tour: each event a step towards the first page, dialog, command or job
// not reached yet (by the ways below), however many events and however
// long that takes, so that what a run reaches does not depend on the
// machine's speed. Then, for the asked time, random user events from the
// seed (keys, clicks, double and right clicks, drags, wheel steps) aimed at
// whatever is on screen, the modal window first, and, each with a weight of
// its own, a menu command chosen through the real menus (by keyboard or
// mouse), a tab, a button or cell of the window on top, and a step along
// the way to one of the jobs run to their end least often so far (as a
// user bent on it takes it: its menu command, its page, its controls in the
// order of the way, the close of a window off the way), so that every job
// comes round again and again. File questions are answered, at random, with
// a real file of the kind asked (the book's own text export, a small
// book's, plans, diary and item-name texts, statement files of every layout
// the readers know; on the tour always), a file that does not read, a name
// in a missing folder, or a cancel; so the jobs run to their questions,
// which are answered after a random wait of up to a few seconds (the event
// loop runs meanwhile, as while a user reads). Printing goes to PDF in the
// run's own folder, web addresses and programs are only recorded. The
// screen is 1366x768.
//
// The program runs as a child of this one. The run fails on a death by a
// signal, on a window that stops answering for 10 s (a question that a
// window shown after it keeps out of reach for as long counts as one), on
// a message box with an empty text, on a window larger than the screen, and
// when the book left behind does not open or lacks an entry the last save
// held. At the end it prints which pages and dialogs were shown, how often,
// which commands ran, which jobs ran to their question and to their end,
// and which of the pages, dialogs and jobs it looks for were never reached.
// A failure prints the seed and the last 200 events; --events N replays the
// first N events of a seed, the waits at the questions with them.
#include "lib/FilePaths.h"
#include "platform/MessageHook.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/SingleInstance.h"
#include "print/PrinterSetup.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tools/BookMaker.h"
#include "tools/RandomInputFiles.h"
#include "ui/dialogs/EntryPickers.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/LineInput.h"
#include "ui/main/AppMain.h"
#include "ui/main/MainWindow.h"
#include "ui/main/NetBankImport.h"
#include "ui/widgets/Controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zl {
namespace {

constexpr int kBookEntries = 20000;
constexpr int kHangSeconds = 10;
// The longest a job may hold back the user's events (writing a large book).
constexpr int kJobHoldSeconds = 120;
// The start, until the first event, on a machine under load.
constexpr int kStartSeconds = 60;
constexpr int kShownEvents = 200;
constexpr int kStepMs = 3;
// Steps that wait for a closed window's loop, or for a shown window to be
// activated, before the events go on anyway (a loop that belongs to no
// window, a window that is never activated).
constexpr int kUnwindingWaits = 100;
// Windows closed one by one at the end before the book is saved anyway.
constexpr int kClosingTries = 500;
// Beyond the asked time, for the start and the end of the run.
constexpr int kSpareSeconds = 120;
// A replay stops at its event count, not at a time.
constexpr int kReplaySeconds = 3600;

constexpr char kEventsFile[] = "events.log";
constexpr char kSavedFile[] = "saved.txt";
constexpr char kAcceptedFile[] = "accepted.txt";
constexpr char kShellFile[] = "shell.log";
constexpr char kCoverageFile[] = "coverage.txt";
constexpr char kFaultsFile[] = "faults.txt";
constexpr char kScreenFile[] = "screen.json";
// Written by the program's side when a question stays out of reach.
constexpr char kFrozenFile[] = "frozen.txt";
// Written by the program's side when the tour is over: its event count.
constexpr char kTourFile[] = "tour.txt";

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

// The pages and dialogs a run must show (by objectName), and the menu
// commands whose work asks only a file question (the text export and import).
constexpr const char* kPagesAndDialogs[] = {
    "TabSheetInput",    "TabSheetSingleInpt", "TabSheetView",        "TabSheetChart",
    "TabSheetBudget",   "TabSheetReceipt",    "TabSheetCalendar",    "TabSheetShoping",
    "TabSheetItem",     "TabSheetSettings",   "TSetFixedChargeForm", "TAccountListForm",
    "TShowAccountForm", "TEditAccountForm",   "TCreateEventForm",    "TCreatePlanForm",
    "TDiaryForm",       "TEventListForm",     "TShowEventForm",      "TSetShopForm",
    "HistoryForm",      "SettingForm",        "TSysSettingsForm",    "NetBankForm",
    "PrnImageForm",     "TMDateForm",         "TSelGoodsForm",       "TSelectNoteForm",
    "MCalcForm",        "EditGoodsForm",      "TSearchResultForm",   "SetPrintForm",
};
constexpr const char* kCommands[] = {"ActionSearch", "ActionExport", "ActionImport"};

// The longest a user reads a question before answering it.
constexpr int kLongestQuestionWaitMs = 3500;

// The jobs the run looks for, each known by what it shows: the title of
// its file question, the title of its progress window, or the words of its
// question; with the menu command that sets it going, for a job that one
// does. A job runs from the user event that set it going to that event's
// end.
enum class JobSign { FileQuestion, Progress, Question };
struct KnownJob {
    const char* name;
    JobSign sign;
    const char* words;
    const char* command = nullptr;
};
constexpr KnownJob kJobs[] = {
    {"ImportIntoBook", JobSign::FileQuestion, "家計簿データ(テキスト形式)のインポート",
     "ActionImport"},
    {"ImportAsNewBook", JobSign::FileQuestion, "家計簿データ(テキスト形式)をインポートして新規作成",
     "ActionImportCreateNew"},
    {"ImportPlans", JobSign::FileQuestion, "予定・記念日のインポート", "ActionImportEvent"},
    {"ImportDiary", JobSign::FileQuestion, "日記・メモのインポート", "ActionImportDiary"},
    {"ImportItemNames", JobSign::FileQuestion, "品名データ(テキスト形式)のインポート",
     "ActionImportGoods"},
    {"StatementRead", JobSign::FileQuestion, "インポートするファイルを開く"},
    {"StatementRead", JobSign::Progress, "明細の取り込み"},
    {"StatementPosting", JobSign::Progress, "明細を取り込んでいます"},
    {"AccountMove", JobSign::Progress, "口座のデータを移動しています"},
    {"ItemMove", JobSign::Question, "として記帳したデータを全て"},
    {"Printing", JobSign::Progress, "印刷しています", "ActionPrint"},
    {"ExportBookText", JobSign::FileQuestion, "家計簿データ(テキスト形式)のエクスポート",
     "ActionExport"},
    {"ExportPlans", JobSign::FileQuestion, "予定・記念日のエクスポート", "ActionExportEvent"},
    {"ExportDiary", JobSign::FileQuestion, "日記・メモのエクスポート", "ActionExportDiary"},
    {"ExportItemNames", JobSign::FileQuestion, "ユーザー登録品名のエクスポート",
     "ActionExportGoods"},
    {"ExportList", JobSign::FileQuestion, "一覧表のエクスポート"},
};

// The controls on the ways to the jobs that no menu command sets going,
// and to the dialogs that none opens, by job or dialog (or several,
// separated by '|'), window and objectName (or the objectName of the
// action a tool button carries): the statement import opened, a statement
// file read, its rows marked and posted; the account list, a source and a
// destination account and the move of the data (口座の付替え); an item's
// row of the item-name tree right-clicked for the item to give its data
// to, another item picked (a double click on its row takes it); the tables
// page on an account's or a shop's ledger and its list exported; the input
// panel's pickers, the date picker, the account and shop lists and their
// editors. Each window's controls are in the order of the way: a step
// towards a job goes half the time to the furthest the window on top shows
// (a button enabled once the way is ready), else to any of them. A control
// with `after` counts only once one of the buttons it names (separated by
// '|') is checked: the step before it taken.
struct JobControl {
    const char* job;
    const char* window;
    const char* control;
    const char* after = nullptr;
};
constexpr JobControl kJobControls[] = {
    {"StatementRead|StatementPosting", "TWTallvaneForm", "ImpWebBtn"},
    {"StatementRead|StatementPosting", "NetBankForm", "BtnMode1"},
    {"StatementRead|StatementPosting", "NetBankForm", "BtnImport"},
    {"StatementPosting", "NetBankForm", "ImportBtn0"},
    {"AccountMove|TAccountListForm|TEditAccountForm", "TWTallvaneForm", "BitBtn2"},
    {"AccountMove", "TAccountListForm", "Grid"},
    {"AccountMove", "TAccountListForm", "Button2"},
    {"AccountMove", "TConvAccountForm", "CmbSrc"},
    {"AccountMove", "TConvAccountForm", "CmbDest"},
    {"AccountMove", "TConvAccountForm", "BtnOk"},
    {"TEditAccountForm", "TAccountListForm", "BtnCreateNew"},
    {"TSetShopForm", "TWTallvaneForm", "BitBtn3"},
    {"ItemMove", "TWTallvaneForm", "ItemTreeView"},
    {"ItemMove", "TSelGoodsForm", "InputBtn"},
    {"ItemMove", "TSelGoodsForm", "Grid"},
    {"ExportList", "TWTallvaneForm", "BtnList"},
    {"ExportList", "TWTallvaneForm", "BtnShopList"},
    {"ExportList", "TWTallvaneForm", "ActionExportCsv", "BtnList|BtnShopList"},
    {"TCreateEventForm", "TEventListForm", "EventListBtn"},
    {"TCreateEventForm", "TEventListForm", "SpeedButton1", "EventListBtn"},
    {"EditGoodsForm", "TSetFixedChargeForm", "Button1"},
    {"TMDateForm", "TWTallvaneForm", "SpBtnNowDay"},
    {"TSelGoodsForm", "TWTallvaneForm", "BtnSelectGoods"},
    {"TSelectNoteForm", "TWTallvaneForm", "BtnAccount"},
    {"MCalcForm", "TWTallvaneForm", "BtnCalc"},
    {"TSearchResultForm", "TWTallvaneForm", "InputSearchBtn"},
    {"TabSheetReceipt", "TWTallvaneForm", "SpBtnRInput"},
};
// The first step from the main window towards a page, dialog, command or
// job that its own menu command (kJobs) does not set going: a menu command
// (by its shortcut when no menu holds it), or the main window's page that
// holds the first of its controls above where the tool bar does not show
// it on every page, or where the command is enabled. A page is reached by
// its own tab.
struct Way {
    const char* target;
    const char* command = nullptr;
    const char* page = nullptr;
};
constexpr Way kWays[] = {
    {"TabSheetSingleInpt", "ActionInput"},
    {"TabSheetReceipt", nullptr, "TabSheetInput"},
    {"TSetFixedChargeForm", "ActionFixedEdit"},
    {"EditGoodsForm", "ActionFixedEdit"},
    {"TAccountListForm", nullptr, "TabSheetSettings"},
    {"TEditAccountForm", nullptr, "TabSheetSettings"},
    {"TShowAccountForm", "ActionViewValance"},
    {"TCreateEventForm", "ActionViewEvent"},
    {"TCreatePlanForm", "ActionEventCreate"},
    {"TDiaryForm", "ActionEventDiary"},
    {"TEventListForm", "ActionViewEvent"},
    {"TShowEventForm", "ActionViewToday"},
    {"TSetShopForm", nullptr, "TabSheetSettings"},
    {"HistoryForm", "ActionShowHisory"},
    {"SettingForm", "ActionSet"},
    {"TSysSettingsForm", "ActionSetEnv"},
    {"NetBankForm", "ActionImportNetBank"},
    {"PrnImageForm", "ActionPrintPreView", "TabSheetInput"},
    {"SetPrintForm", "ActionPrintSettings", "TabSheetInput"},
    {"Printing", nullptr, "TabSheetInput"},
    {"TMDateForm", nullptr, "TabSheetInput"},
    {"TSelGoodsForm", nullptr, "TabSheetInput"},
    {"TSelectNoteForm", nullptr, "TabSheetInput"},
    {"MCalcForm", nullptr, "TabSheetInput"},
    {"TSearchResultForm", nullptr, "TabSheetInput"},
    {"ActionSearch", "ActionSearch"},
    {"ActionExport", "ActionExport"},
    {"ActionImport", "ActionImport"},
    {"AccountMove", nullptr, "TabSheetSettings"},
    {"ItemMove", nullptr, "TabSheetItem"},
    {"ExportList", nullptr, "TabSheetView"},
};
// The most steps the tour takes towards one page, dialog, command or job
// before it goes on without it (the coverage then names it missing).
constexpr int kTourStepsPerTarget = 300;

// What a run looks for, in the order the tour visits it: each page and
// dialog shown, each command run, each job run to its end; by the name the
// coverage counts it under.
struct Target {
    const char* kind; // "shown", "command" or "job-ended"
    QString name;
};
std::vector<Target> Targets() {
    std::vector<Target> targets;
    for (const char* name : kPagesAndDialogs)
        targets.push_back({"shown", QString::fromLatin1(name)});
    for (const char* name : kCommands)
        targets.push_back({"command", QString::fromLatin1(name)});
    for (const KnownJob& job : kJobs)
        if (std::none_of(targets.begin(), targets.end(),
                         [&job](const Target& t) { return t.name == QLatin1String(job.name); }))
            targets.push_back({"job-ended", QString::fromLatin1(job.name)});
    return targets;
}

struct Options {
    unsigned seed = 1;
    int seconds = 30;
    long events = -1; // all that fit in the time
    QString folder;
    bool child = false;
};

std::optional<Options> ReadOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QStringLiteral("--child")) {
            options.child = true;
            continue;
        }
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args[++i];
        bool ok = true;
        if (option == QStringLiteral("--seed"))
            options.seed = value.toUInt(&ok);
        else if (option == QStringLiteral("--seconds"))
            options.seconds = value.toInt(&ok);
        else if (option == QStringLiteral("--events"))
            options.events = value.toLong(&ok);
        else if (option == QStringLiteral("--folder"))
            options.folder = value;
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    return options;
}

QString BookPathIn(const QString& home) {
    return home + QStringLiteral("/Documents/Tallvane/random.dvb");
}

// A ledger entry as one line of text (kind, sort key and body); none for
// a record that is no entry of the book.
std::optional<std::string> EntryLine(M_TAG* node) {
    if (node == nullptr || node->IsFree() || !node->IsLinked() || !IsLedgerKind(node->kind))
        return std::nullopt;
    const auto body = ReadRecordBody(node);
    std::string line = std::to_string(node->kind) + " " + std::to_string(node->sortKey) + " ";
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t n = 0; n < 64; ++n) {
        line.push_back(kHex[body.data()[n] >> 4]);
        line.push_back(kHex[body.data()[n] & 15]);
    }
    return line;
}

// Every ledger entry of the book as a line, sorted: what a saved book must
// still hold.
std::vector<std::string> EntryLines(dzCARGO& book) {
    std::vector<std::string> lines;
    for (M_TAG* node = book.Records().Head()->next; node != nullptr && node != book.GetTailRecord();
         node = node->next)
        if (std::optional<std::string> line = EntryLine(node))
            lines.push_back(std::move(*line));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// An entry the window showed as accepted reaches the disk within this time.
constexpr qint64 kAcceptedToDiskMs = 1500;

// ---------------------------------------------------------------- the child

// Takes the web addresses the desktop would open and writes them down.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(std::shared_ptr<QFile> file) : file_(std::move(file)) {}
public slots:
    void Record(const QUrl& url) {
        file_->write((url.toString() + "\n").toUtf8());
        file_->flush();
    }

private:
    std::shared_ptr<QFile> file_;
};

// The jobs the user set going, followed from the user event that started
// each (its delivery) to that event's end: which began, which asked their
// question (a message box with more than one button) and which came back.
class Jobs {
public:
    void SetLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

    // A user event is being delivered; its end ends the jobs it set going.
    void BeginDelivery() { deliveries_.emplace_back(); }
    void EndDelivery() {
        if (deliveries_.empty())
            return;
        const Delivery ended = std::move(deliveries_.back());
        deliveries_.pop_back();
        for (const QString& job : ended.jobs) {
            ++ended_[job];
            Log(QStringLiteral("(job %1 ended)").arg(job));
        }
    }

    void FileQuestionAnswered(const QString& title) { Note(Known(JobSign::FileQuestion, title)); }
    // A progress window no known job names is a job of its own when the
    // event has set none going yet.
    void ProgressMade(const QString& title) {
        QString job = Known(JobSign::Progress, title);
        if (job.isEmpty() && !deliveries_.empty() && deliveries_.back().jobs.empty())
            job = QStringLiteral("Progress:") + title.simplified().replace(QLatin1Char(' '), '_');
        Note(job);
    }
    // A job's progress window is being made, over the modal window on top
    // (none: the main window).
    void ProgressWindowMade(QWidget* window) {
        std::erase_if(progressWindows_, [](const ProgressWindow& made) { return !made.window; });
        progressWindows_.push_back({window, QApplication::activeModalWidget()});
    }

    // Whether a job holds back the user's clicks and keys: while its
    // progress window is off the screen (before it shows, while the job
    // asks) or the job writes (the cancel gone), the program takes no user
    // input until the job has ended, unless the job has put a window of
    // its own on top (a question, a file dialog), which answers as always.
    bool InputHeld() const {
        QWidget* top = QApplication::activeModalWidget();
        for (const ProgressWindow& made : progressWindows_) {
            if (!made.window || (top != made.under && top != made.window))
                continue;
            if (!made.window->isVisible() || made.window->findChild<QPushButton*>() == nullptr)
                return true;
        }
        return false;
    }

    void MessageShown(const QString& text, bool question) {
        Note(Known(JobSign::Question, text));
        if (!question || deliveries_.empty() || deliveries_.back().asked)
            return;
        deliveries_.back().asked = true;
        for (const QString& job : deliveries_.back().jobs)
            ++asked_[job];
    }

    // Writes a line into the run's events.
    void Tell(const QString& text) const { Log(text); }

    // How often the job has run to its end so far.
    int Ended(const QString& job) const {
        const auto found = ended_.find(job);
        return found == ended_.end() ? 0 : found->second;
    }

    // The known jobs that have run to their end least often so far.
    std::set<QString> Least() const {
        std::map<QString, int> ended;
        for (const KnownJob& job : kJobs)
            ended[QString::fromLatin1(job.name)] = Ended(QString::fromLatin1(job.name));
        const int fewest =
            std::min_element(ended.begin(), ended.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->second;
        std::set<QString> least;
        for (const auto& [name, count] : ended)
            if (count == fewest)
                least.insert(name);
        return least;
    }

    void Write(QFile& file) const {
        const auto write = [&file](const char* kind, const std::map<QString, int>& counts) {
            for (const auto& [name, count] : counts)
                file.write(QStringLiteral("%1 %2 %3\n").arg(kind, name).arg(count).toUtf8());
        };
        write("job-run", started_);
        write("job-asked", asked_);
        write("job-ended", ended_);
        write("job-inside-job", nested_);
    }

private:
    struct Delivery {
        std::vector<QString> jobs;
        bool asked = false;
    };
    struct ProgressWindow {
        QPointer<QWidget> window;
        QPointer<QWidget> under;
    };

    static QString Known(JobSign sign, const QString& shown) {
        for (const KnownJob& job : kJobs)
            if (job.sign == sign && shown.contains(QString::fromUtf8(job.words)))
                return QString::fromLatin1(job.name);
        return {};
    }

    // The job belongs to the event being delivered; a question the event
    // asked before the job showed itself is the job's.
    void Note(const QString& job) {
        if (job.isEmpty() || deliveries_.empty())
            return;
        Delivery& delivery = deliveries_.back();
        if (std::find(delivery.jobs.begin(), delivery.jobs.end(), job) != delivery.jobs.end())
            return;
        delivery.jobs.push_back(job);
        ++started_[job];
        if (delivery.asked)
            ++asked_[job];
        Log(QStringLiteral("(job %1 began)").arg(job));
        // A job begun by an event that reached the window while another job
        // was still running.
        for (auto outer = deliveries_.rbegin() + 1; outer != deliveries_.rend(); ++outer)
            if (!outer->jobs.empty()) {
                ++nested_[outer->jobs.back() + QLatin1Char('>') + job];
                break;
            }
    }

    void Log(const QString& text) const {
        if (log_)
            log_(text);
    }

    std::function<void(const QString&)> log_;
    std::vector<Delivery> deliveries_;
    std::map<QString, int> started_;
    std::map<QString, int> asked_;
    std::map<QString, int> ended_;
    std::map<QString, int> nested_;
    std::vector<ProgressWindow> progressWindows_;
};

// What the run reached, written down as it goes: the windows and pages shown
// and the menu commands run, counted by objectName; and the faults seen on
// screen (a message box without text, a window larger than the screen),
// each written at once so that a later death keeps it.
class Coverage : public QObject {
public:
    Coverage(const QString& home, Jobs& jobs) : faults_(home + "/" + kFaultsFile), jobs_(jobs) {
        faults_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            Shown(static_cast<QWidget*>(watched));
        // A job's progress window is made with its title, before it shows.
        if (event->type() == QEvent::WindowTitleChange && watched->isWidgetType() &&
            watched->objectName() == QStringLiteral("JobProgress")) {
            jobs_.ProgressWindowMade(static_cast<QWidget*>(watched));
            jobs_.ProgressMade(static_cast<QWidget*>(watched)->windowTitle());
        }
        return QObject::eventFilter(watched, event);
    }

    // Counts each run of the window's commands from now on (by menu, tool
    // button or shortcut).
    void WatchCommands(const QWidget& window) {
        for (QAction* action : window.findChildren<QAction*>())
            if (!action->objectName().isEmpty() && action->menu() == nullptr)
                connect(action, &QAction::triggered, this,
                        [this, action] { ++commands_[NameOf(action)]; });
    }

    void Write(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return;
        const auto write = [&file](const char* kind, const std::map<QString, int>& counts) {
            for (const auto& [name, count] : counts)
                file.write(QStringLiteral("%1 %2 %3\n").arg(kind, name).arg(count).toUtf8());
        };
        write("shown", shown_);
        write("command", commands_);
        jobs_.Write(file);
    }

    // The way to each command of a menu bar: the menus' own actions from
    // the bar down, then the command.
    static std::vector<std::vector<QAction*>> MenuPaths(const QMenuBar& bar) {
        std::vector<std::vector<QAction*>> found;
        std::vector<QAction*> path;
        std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                path.push_back(action);
                if (action->menu() != nullptr)
                    walk(action->menu()->actions());
                else
                    found.push_back(path);
                path.pop_back();
            }
        };
        walk(bar.actions());
        return found;
    }

    bool WasShown(const QString& name) const { return shown_.contains(name); }

    // How often the command has run to its end so far.
    int Runs(const QAction& action) const { return Runs(NameOf(&action)); }
    int Runs(const QString& command) const {
        const auto found = commands_.find(command);
        return found == commands_.end() ? 0 : found->second;
    }

    static QString NameOf(const QObject* object) {
        return object->objectName().isEmpty()
                   ? QString::fromLatin1(object->metaObject()->className())
                   : object->objectName();
    }

private:
    // A page: one of a stack's widgets (a tab widget's, or a page's own).
    static bool IsPage(const QWidget* w) {
        return qobject_cast<const QStackedWidget*>(w->parentWidget()) != nullptr;
    }

    void Shown(QWidget* w) {
        // Menus, the lists of combo boxes and tool tips are no dialogs (a
        // picker that pops up is).
        if (qobject_cast<QMenu*>(w) != nullptr || w->inherits("QComboBoxPrivateContainer") ||
            w->windowType() == Qt::ToolTip)
            return;
        if (w->isWindow()) {
            ++shown_[NameOf(w)];
            CheckWindow(w);
            if (w->objectName() == QStringLiteral("JobProgress"))
                jobs_.ProgressMade(w->windowTitle());
        } else if (IsPage(w)) {
            ++shown_[NameOf(w)];
        }
    }

    void CheckWindow(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (box->text().trimmed().isEmpty())
                Fault(QStringLiteral("a message box without text ('%1')").arg(box->windowTitle()));
            jobs_.MessageShown(box->text(), box->buttons().size() > 1);
        }
        // The size is looked at once the window is laid out.
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(w)] {
            if (!window || !window->isVisible() || window->screen() == nullptr)
                return;
            const QSize size = window->frameGeometry().size();
            const QSize screen = window->screen()->availableGeometry().size();
            if (size.width() > screen.width() || size.height() > screen.height())
                Fault(QStringLiteral("%1 is %2x%3, larger than the screen's %4x%5")
                          .arg(Named(*window))
                          .arg(size.width())
                          .arg(size.height())
                          .arg(screen.width())
                          .arg(screen.height()));
        });
    }

    // The window's objectName, and a message box's first line.
    static QString Named(const QWidget& window) {
        const auto* box = qobject_cast<const QMessageBox*>(&window);
        return box == nullptr ? NameOf(&window)
                              : QStringLiteral("%1 '%2'").arg(
                                    NameOf(box), box->text().section(QLatin1Char('\n'), 0, 0));
    }

    // Written down at once, and in the events where it was seen.
    void Fault(const QString& what) {
        if (!reported_.insert(what).second)
            return;
        faults_.write((what + "\n").toUtf8());
        faults_.flush();
        jobs_.Tell(QStringLiteral("(fault: %1)").arg(what));
    }

    QFile faults_;
    Jobs& jobs_;
    std::set<QString> reported_;
    std::map<QString, int> shown_;
    std::map<QString, int> commands_;
};

// Writes down every entry the window shows as accepted, as it comes and
// goes: "book PATH" when a book is opened (then each of its entries), "+MS
// LINE" for an entry that appears or changes into LINE and "-MS LINE" for
// one that goes, stamped with the wall clock once no modal window is open
// (what a dialog changed counts once it closed: a Cancel may take it back).
class AcceptedEntries : public BookListener {
public:
    explicit AcceptedEntries(const QString& path) : file_(path) {
        file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    ~AcceptedEntries() override { Follow(nullptr); }

    // At every step: follows the open book and, while no modal window is
    // open, writes down what changed.
    void Step(bool windowFree) {
        if (CurrentBook() != book_)
            Follow(CurrentBook());
        if (book_ == nullptr || !windowFree || (changed_.empty() && !everything_))
            return;
        std::vector<std::int32_t> ids(changed_.begin(), changed_.end());
        if (everything_)
            for (const auto& [id, line] : lines_)
                ids.push_back(id);
        for (M_TAG* node = book_->Records().Head()->next; everything_ && node != nullptr;
             node = node->next)
            ids.push_back(node->id);
        changed_.clear();
        everything_ = false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const std::int32_t id : ids)
            Note(id, EntryLine(book_->Records().FindById(id)), now);
        file_.flush();
    }
    void BookChanged(const BookChange& change) override {
        for (const auto* ids : {&change.added, &change.changed, &change.removed})
            changed_.insert(ids->begin(), ids->end());
        everything_ = everything_ || change.everything;
    }
    void BookGone() override { Follow(nullptr); }

private:
    void Follow(dzCARGO* book) {
        if (book_ != nullptr)
            book_->RemoveListener(this);
        book_ = book;
        lines_.clear();
        changed_.clear();
        everything_ = false;
        if (book_ == nullptr)
            return;
        book_->AddListener(this);
        file_.write(("book " + QText(book_->BookPath().View()) +
                     (book_->ReferenceMode() ? " (read only)\n" : "\n"))
                        .toUtf8());
        everything_ = true;
        Step(true);
    }
    void Note(std::int32_t id, std::optional<std::string> line, qint64 now) {
        const auto was = lines_.find(id);
        if (was != lines_.end() && line == was->second)
            return;
        if (was != lines_.end()) {
            Write('-', now, was->second);
            lines_.erase(was);
        }
        if (line) {
            Write('+', now, *line);
            lines_.emplace(id, std::move(*line));
        }
    }

    void Write(char sign, qint64 now, const std::string& line) {
        file_.write(QByteArray(1, sign) + QByteArray::number(now) + ' ' +
                    QByteArray::fromStdString(line) + '\n');
    }

    QFile file_;
    dzCARGO* book_ = nullptr;
    std::map<std::int32_t, std::string> lines_;
    std::set<std::int32_t> changed_;
    bool everything_ = false;
};

// The random user: one event every few milliseconds, each delivered from a
// timer of its own, so that a modal window an event opens runs its loop
// while the next events come.
class RandomUser : public QObject {
public:
    RandomUser(const Options& options, const QString& home, const Coverage& coverage, Jobs& jobs)
        : options_(options), home_(home), coverage_(coverage), jobs_(jobs), rng_(options.seed),
          log_(home + "/" + kEventsFile), accepted_(home + "/" + kAcceptedFile) {
        log_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        jobs_.SetLog([this](const QString& text) { Log(text); });
        connect(&timer_, &QTimer::timeout, this, &RandomUser::Step);
        timer_.start(kStepMs);
        clock_.start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window stays open until the run is over: its close would end
        // the run early.
        if (event->type() == QEvent::Close && !finishing_ &&
            qobject_cast<TWTallvaneForm*>(watched) != nullptr) {
            Log(QStringLiteral("(window close refused)"));
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

    // The answer to one of the program's own file questions.
    std::optional<std::u16string> AnswerFileQuestion(const FileDialogRequest& request) {
        using Kind = random_input::FileQuestion::Kind;
        const Kind kind = request.kind == FileDialogRequest::Kind::Save     ? Kind::Save
                          : request.kind == FileDialogRequest::Kind::Folder ? Kind::Folder
                                                                            : Kind::Open;
        const std::optional<QString> answer = AnswerFile(
            {kind, QText(request.title), random_input::ExtensionsOfFilter(request.filter)});
        return answer ? std::optional(answer->toStdU16String()) : std::nullopt;
    }

private:
    using FileQuestion = random_input::FileQuestion;

    QString BookFolder() const { return home_ + QStringLiteral("/Documents/Tallvane"); }

    QString Pick(const QStringList& paths) { return paths[Uniform(0, int(paths.size()) - 1)]; }

    // A file question's answer, from the seed: a path, or none for a cancel.
    std::optional<QString> AnswerFile(const FileQuestion& question) {
        std::optional<QString> answer;
        switch (question.kind) {
        case FileQuestion::Kind::Open:
            answer = FileToOpen(question);
            break;
        case FileQuestion::Kind::Save:
            answer = FileToWrite(question);
            break;
        case FileQuestion::Kind::Folder:
            answer = FolderToChoose(question);
            break;
        }
        Log(QStringLiteral("file question '%1': %2")
                .arg(question.title, answer.value_or(QStringLiteral("cancelled"))));
        if (answer)
            jobs_.FileQuestionAnswered(question.title);
        return answer;
    }

    // Mostly a file of the kind asked; else any sample, one that does not
    // read, a name in a missing folder or one that is not there.
    std::optional<QString> FileToOpen(const FileQuestion& question) {
        // On the tour, a file that takes the job to its work.
        if (touring_)
            if (const QStringList files = random_input::FilesOfKind(home_, question);
                !files.isEmpty())
                return Pick(files);
        const int pick = Uniform(0, 99);
        if (pick < 12)
            return std::nullopt;
        if (pick < 62) {
            if (const QStringList files = random_input::FilesOfKind(home_, question);
                !files.isEmpty())
                return Pick(files);
        }
        if (pick < 74) {
            if (const QStringList files = random_input::AllSamples(home_); !files.isEmpty())
                return Pick(files);
        }
        if (pick < 86) {
            if (const QStringList files = random_input::FilesThatDoNotRead(home_, question);
                !files.isEmpty())
                return Pick(files);
        }
        if (pick < 94)
            return random_input::NameInMissingFolder(home_, question);
        return BookFolder() + QStringLiteral("/none.") +
               question.extensions.value(0, QStringLiteral("txt"));
    }

    // A new name in the book's folder, a file there to write over, the open
    // book's own file, or a name in a missing folder.
    std::optional<QString> FileToWrite(const FileQuestion& question) {
        const int pick = Uniform(0, 99);
        if (pick < 12)
            return std::nullopt;
        const QString newName =
            BookFolder() + QStringLiteral("/random%1.%2")
                               .arg(Uniform(0, 9))
                               .arg(question.extensions.value(0, QStringLiteral("txt")));
        if (pick < 50)
            return newName;
        if (pick < 75) {
            const QStringList files = random_input::BookFolderFiles(home_, question);
            return files.isEmpty() ? newName : Pick(files);
        }
        if (pick < 85) {
            if (dzCARGO* book = CurrentBook())
                return QText(book->BookPath().View());
            return newName;
        }
        return random_input::NameInMissingFolder(home_, question);
    }

    std::optional<QString> FolderToChoose(const FileQuestion& question) {
        const int pick = Uniform(0, 99);
        if (pick < 12)
            return std::nullopt;
        if (pick < 55)
            return BookFolder();
        if (pick < 85) {
            const QString copies = home_ + QStringLiteral("/copies");
            QDir().mkpath(copies);
            return copies;
        }
        return random_input::NameInMissingFolder(home_, question);
    }

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    void Log(const QString& text) {
        log_.write(QStringLiteral("#%1 %2\n").arg(sent_).arg(text).toUtf8());
        log_.flush();
    }

    static QString Describe(const QWidget* w) {
        QStringList parts;
        for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
            parts.prepend(p->objectName().isEmpty()
                              ? QString::fromLatin1(p->metaObject()->className())
                              : p->objectName());
            if (p->isWindow())
                break;
        }
        return parts.join(QLatin1Char('/'));
    }

    static QWidget* Root() {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<TWTallvaneForm*>(top) != nullptr)
                return top;
        return nullptr;
    }

    // A modal window or menu that closed and whose loop has not yet given
    // back: what comes after it in the program has not run yet.
    static bool Unwinding() {
        int open = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (top->isModal() || qobject_cast<QMenu*>(top) != nullptr))
                ++open;
        return QThread::currentThread()->loopLevel() > 1 + open;
    }

    // Whether to wait one more step for `what`.
    bool Wait(const QString& what) {
        if (++unwindingWaits_ < kUnwindingWaits)
            return true;
        Log(QStringLiteral("(went on without %1)").arg(what));
        return false;
    }

    // The asked time counts from the tour's end, so that the tour is whole
    // however slow the machine.
    bool Done() const {
        return (!touring_ && randomSince_.elapsed() >= options_.seconds * 1000LL) ||
               (options_.events >= 0 && sent_ >= options_.events);
    }

    void Step() {
        accepted_.Step(QApplication::activeModalWidget() == nullptr && !Unwinding());
        const bool outOfReach = QuestionOutOfReach();
        if (frozen_)
            return;
        if (!finishing_ && WaitingForJob())
            return;
        if (finishing_ || Done()) {
            // A question out of reach is watched to its end first, so that
            // a replay that stops at its last event still meets the freeze.
            if (!finishing_ && outOfReach)
                return;
            Finish();
            return;
        }
        if (pending_ || (Unwinding() && Wait(QStringLiteral("a closed window's loop"))) ||
            (SubmenuOpening() && Wait(QStringLiteral("a submenu to open"))))
            return;
        QWidget* root = Root();
        if (root == nullptr || ReadingQuestion(root))
            return;
        // The window the events go to is the active one, as for a user who
        // looks at it; a window just shown takes its focus once activated.
        if (QApplication::activePopupWidget() == nullptr && !root->isActiveWindow()) {
            if (unwindingWaits_ == 0)
                root->activateWindow();
            if (Wait(QStringLiteral("activation of ") + Describe(root)))
                return;
        }
        unwindingWaits_ = 0;
        ++sent_;
        if (AnswerSystemDialog(root) || FollowMenuPath())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(root)) {
            AnswerQuestion(box);
            return;
        }
        if (TourStep(root))
            return;
        const int kind = Uniform(0, 99);
        if (kind < 5)
            MenuCommand(root);
        else if (kind < 9)
            Tab(root);
        else if (kind < 24)
            ButtonOrCell(root);
        else if (kind < 34 || (kind < 42 && InJobWindow(root)))
            TowardsJob(root);
        else if (kind < 58)
            Key(root);
        else if (kind < 84)
            Click(root);
        else if (kind < 92)
            Drag(root);
        else
            Wheel(root);
    }

    // Whether the user's next event waits for a job that takes no input
    // (Jobs::InputHeld), as a user's click waits in the window system's
    // queue: written down every second, so that the other side sees the
    // window answer, and a job that holds the input for kJobHoldSeconds is
    // a window that stopped answering.
    bool WaitingForJob() {
        if (!jobs_.InputHeld()) {
            holding_ = false;
            return false;
        }
        if (!holding_) {
            holding_ = true;
            heldSince_.start();
            lastHeldNoteMs_ = 0;
        }
        const qint64 held = heldSince_.elapsed();
        if (held >= kJobHoldSeconds * 1000LL) {
            Freeze(QStringLiteral("a job took no input for %1 s").arg(kJobHoldSeconds));
        } else if (held >= lastHeldNoteMs_ + 1000) {
            lastHeldNoteMs_ = held;
            Log(QStringLiteral("(waiting for a job that takes no input, %1 ms)").arg(held));
        }
        return true;
    }

    // ---- questions, read for a while and then answered

    static QString QuestionText(const QMessageBox* box) {
        return box->windowTitle() + QStringLiteral(": ") +
               box->text().section(QLatin1Char('\n'), 0, 0).left(60);
    }

    // How long the user reads a question before answering it: half the
    // time long enough for the timers of the windows behind it to fire.
    int QuestionWaitMs() {
        const int pick = Uniform(0, 9);
        if (pick < 5)
            return Uniform(0, 150);
        if (pick < 8)
            return Uniform(150, 700);
        return Uniform(700, kLongestQuestionWaitMs);
    }

    // Whether the user is still reading the question on top; the event
    // loop runs meanwhile, no event is sent.
    bool ReadingQuestion(QWidget* root) {
        auto* box = qobject_cast<QMessageBox*>(root);
        if (box == nullptr)
            return false;
        if (box != question_) {
            question_ = box;
            const int wait = QuestionWaitMs();
            answerAtMs_ = clock_.elapsed() + wait;
            QStringList buttons;
            for (const QAbstractButton* button : box->buttons())
                buttons << button->text();
            Log(QStringLiteral("question '%1' [%2]: read for %3 ms")
                    .arg(QuestionText(box), buttons.join(QLatin1Char('/')))
                    .arg(wait));
        }
        return clock_.elapsed() < answerAtMs_;
    }

    // A click on one of its buttons, Return, Escape, a button's Alt key or
    // the window's close; now and then an event that answers nothing.
    void AnswerQuestion(QMessageBox* box) {
        const QList<QAbstractButton*> buttons = box->buttons();
        QWidget* focus = box->focusWidget() != nullptr ? box->focusWidget() : box;
        const int pick = Uniform(0, 99);
        if (pick < 55 && !buttons.isEmpty()) {
            QAbstractButton* button = buttons[Uniform(0, int(buttons.size()) - 1)];
            const QPoint at = button->rect().center();
            Deliver(button, QStringLiteral("answer: button '%1'").arg(button->text()),
                    [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
        } else if (pick < 70) {
            Deliver(focus, QStringLiteral("answer: key Return"),
                    [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        } else if (pick < 82) {
            Deliver(focus, QStringLiteral("answer: key Escape"),
                    [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        } else if (pick < 88 && !buttons.isEmpty()) {
            const QChar mnemonic = MnemonicOf(buttons[Uniform(0, int(buttons.size()) - 1)]->text());
            const auto key = static_cast<Qt::Key>(mnemonic.isLetter() && mnemonic.unicode() < 128
                                                      ? mnemonic.unicode()
                                                      : int(Qt::Key_Y));
            Deliver(focus, QStringLiteral("answer: key Alt+%1").arg(QKeySequence(key).toString()),
                    [key](QWidget* w) { QTest::keyClick(w, key, Qt::AltModifier); });
        } else if (pick < 94) {
            Deliver(box, QStringLiteral("answer: close the window"),
                    [](QWidget* w) { w->window()->close(); });
        } else if (pick < 97) {
            Key(box);
        } else {
            Click(box);
        }
    }

    // A question that a modal window shown after it lies over, out of reach
    // of the user's events; one kept so for kHangSeconds is a window that
    // stopped answering. True while there is one.
    bool QuestionOutOfReach() {
        QMessageBox* covered = CoveredQuestion();
        if (covered == nullptr) {
            coveredQuestion_ = nullptr;
            return false;
        }
        QWidget* over = QApplication::activeModalWidget();
        const QString where =
            QStringLiteral("the question '%1' under %2 ('%3')")
                .arg(QuestionText(covered), over != nullptr ? Describe(over) : QStringLiteral("?"),
                     over != nullptr ? over->windowTitle() : QString());
        if (covered != coveredQuestion_) {
            coveredQuestion_ = covered;
            coveredSince_.start();
            Log(QStringLiteral("(%1, out of reach)").arg(where));
        } else if (coveredSince_.elapsed() >= kHangSeconds * 1000LL) {
            Freeze(QStringLiteral("%1, out of reach for %2 s").arg(where).arg(kHangSeconds));
        }
        return true;
    }

    static QMessageBox* CoveredQuestion() {
        const QWindow* top = QGuiApplication::modalWindow();
        if (top == nullptr)
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            const QWindow* window = box != nullptr ? box->windowHandle() : nullptr;
            if (window != nullptr && box->isVisible() && window != top &&
                !window->isAncestorOf(top, QWindow::IncludeTransients))
                return box;
        }
        return nullptr;
    }

    // No more events: the other side reads the file and ends the run.
    void Freeze(const QString& what) {
        frozen_ = true;
        timer_.stop();
        Log(QStringLiteral("(stopped: %1)").arg(what));
        QFile file(home_ + "/" + kFrozenFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(what.toUtf8());
    }

    // ---- menu commands, through the menus as a user opens them

    static QChar MnemonicOf(const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toUpper() : QChar();
    }

    // Chooses a command of the window's menus (the one named by `command`
    // when given) and opens its top menu; the next steps open the submenus
    // and click or key the command.
    void MenuCommand(QWidget* root, const char* command = nullptr) {
        auto* bar = root->findChild<QMenuBar*>();
        if (bar == nullptr || !bar->isVisible() || QApplication::activePopupWidget() != nullptr) {
            Click(root);
            return;
        }
        std::vector<std::vector<QAction*>> paths;
        for (std::vector<QAction*>& path : Coverage::MenuPaths(*bar))
            if (std::all_of(path.begin(), path.end(),
                            [](const QAction* a) { return a->isEnabled() && a->isVisible(); }) &&
                (command == nullptr || path.back()->objectName() == QLatin1String(command)))
                paths.push_back(std::move(path));
        // Half the time one of the commands run least so far: each command,
        // and the job it sets going, comes round again and again.
        if (!paths.empty() && Uniform(0, 1) == 0) {
            const auto runs = [this](const std::vector<QAction*>& path) {
                return coverage_.Runs(*path.back());
            };
            const int fewest = runs(
                *std::min_element(paths.begin(), paths.end(),
                                  [&](const auto& a, const auto& b) { return runs(a) < runs(b); }));
            std::erase_if(paths, [&](const auto& path) { return runs(path) > fewest; });
        }
        if (paths.empty() && command != nullptr && CommandShortcut(root, command))
            return;
        if (paths.empty()) {
            Click(root);
            return;
        }
        const std::vector<QAction*>& path =
            paths[static_cast<std::size_t>(Uniform(0, int(paths.size()) - 1))];
        QAction* top = path.front();
        QAction* chosen = path.back();
        menuPath_.assign(path.begin() + 1, path.end());
        menuByKeys_ = Uniform(0, 1) == 1;
        const QChar mnemonic = MnemonicOf(top->text());
        const QString what = QStringLiteral("menu '%1' for '%2'").arg(top->text(), chosen->text());
        if (menuByKeys_ && mnemonic.isLetter() && mnemonic.unicode() < 128) {
            const auto key = static_cast<Qt::Key>(mnemonic.unicode());
            QWidget* focus = root->focusWidget();
            Deliver(focus != nullptr && focus->isVisible() ? focus : root,
                    QStringLiteral("key Alt+%1 ").arg(mnemonic) + what,
                    [key](QWidget* w) { QTest::keyClick(w, key, Qt::AltModifier); });
        } else {
            const QPoint at = bar->actionGeometry(top).center();
            Deliver(bar, QStringLiteral("click ") + what,
                    [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
        }
    }

    // The shortcut of a command that no menu holds, keyed to the window's
    // focus when the command is enabled; whether it was.
    bool CommandShortcut(QWidget* root, const char* command) {
        const auto* action = root->findChild<QAction*>(QLatin1String(command));
        if (action == nullptr || !action->isEnabled() || action->shortcut().isEmpty())
            return false;
        const QKeyCombination keys = action->shortcut()[0];
        QWidget* focus = root->focusWidget();
        Deliver(
            focus != nullptr && focus->isVisible() ? focus : root,
            QStringLiteral("key %1 for '%2'").arg(action->shortcut().toString(), action->text()),
            [keys](QWidget* w) { QTest::keyClick(w, keys.key(), keys.keyboardModifiers()); });
        return true;
    }

    // Whether the next step of the chosen command's way is in a submenu of
    // the open menu that has not opened yet.
    bool SubmenuOpening() const {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menuPath_.empty() || !menuPath_.front() || menu == nullptr)
            return false;
        const QList<QAction*> actions = menu->actions();
        QAction* next = menuPath_.front();
        return !actions.contains(next) &&
               std::any_of(actions.begin(), actions.end(), [next](const QAction* a) {
                   return a->menu() != nullptr && a->menu()->actions().contains(next);
               });
    }

    // The next step into the chosen command's menus: its mnemonic when it
    // alone has it in the open menu and keys were chosen, else a click.
    bool FollowMenuPath() {
        if (menuPath_.empty())
            return false;
        QPointer<QAction> next = menuPath_.front();
        menuPath_.erase(menuPath_.begin());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!next || menu == nullptr || !menu->actions().contains(next.data()) ||
            !next->isEnabled()) {
            Log(QStringLiteral("(menu path given up)"));
            menuPath_.clear();
            return false;
        }
        const QChar mnemonic = MnemonicOf(next->text());
        const auto sameMnemonic = [&](const QAction* a) {
            return a->isVisible() && MnemonicOf(a->text()) == mnemonic;
        };
        const QList<QAction*> actions = menu->actions();
        if (menuByKeys_ && mnemonic.isLetterOrNumber() &&
            std::count_if(actions.begin(), actions.end(), sameMnemonic) == 1) {
            const char letter = static_cast<char>(mnemonic.toLower().unicode());
            Deliver(menu, QStringLiteral("menu key %1 '%2'").arg(mnemonic).arg(next->text()),
                    [letter](QWidget* w) { QTest::keyClick(w, letter); });
        } else {
            const QPoint at = menu->actionGeometry(next).center();
            Deliver(menu, QStringLiteral("menu click '%1'").arg(next->text()),
                    [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
        }
        return true;
    }

    // ---- tabs, buttons and cells of the window on top

    template <class T> std::vector<T*> Shown(QWidget* root) {
        std::vector<T*> found;
        for (T* w : root->findChildren<T*>())
            if (w->isVisible() && w->isEnabled() && w->window() == root->window())
                found.push_back(w);
        return found;
    }

    void Tab(QWidget* root) {
        const std::vector<QTabBar*> bars = Shown<QTabBar>(root);
        if (bars.empty()) {
            ButtonOrCell(root);
            return;
        }
        QTabBar* bar = bars[static_cast<std::size_t>(Uniform(0, int(bars.size()) - 1))];
        const int tab = Uniform(0, std::max(0, bar->count() - 1));
        const QPoint at = bar->tabRect(tab).center();
        Deliver(bar, QStringLiteral("tab %1 '%2'").arg(tab).arg(bar->tabText(tab)),
                [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
    }

    void ButtonOrCell(QWidget* root) {
        const std::vector<QAbstractButton*> buttons = Shown<QAbstractButton>(root);
        const std::vector<QAbstractItemView*> views = Shown<QAbstractItemView>(root);
        const int count = int(buttons.size() + views.size());
        if (count == 0) {
            Click(root);
            return;
        }
        const auto pick = static_cast<std::size_t>(Uniform(0, count - 1));
        if (pick < buttons.size()) {
            ClickButton(buttons[pick]);
            return;
        }
        Cell(views[pick - buttons.size()]);
    }

    void ClickButton(QAbstractButton* button) {
        const QPoint at = button->rect().center();
        Deliver(button, QStringLiteral("button '%1'").arg(button->text()),
                [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
    }

    // The middle of a shown cell of a view (of a tree: a shown row of any
    // level), else a random point of its viewport.
    QPoint CellPoint(QAbstractItemView* view) {
        QWidget* viewport = view->viewport();
        const QAbstractItemModel* model = view->model();
        if (model == nullptr)
            return RandomPoint(viewport);
        const QModelIndex top = view->indexAt({1, 1});
        const QModelIndex bottom = view->indexAt({1, viewport->height() - 2});
        QModelIndex cell;
        if (auto* tree = qobject_cast<QTreeView*>(view); tree != nullptr && top.isValid()) {
            // A tree's rows of any level: one of those shown, from the top.
            cell = top;
            const int shown = viewport->height() / std::max(1, tree->visualRect(top).height());
            for (int steps = Uniform(0, shown); steps > 0; --steps) {
                const QModelIndex below = tree->indexBelow(cell);
                if (!below.isValid() || tree->visualRect(below).top() >= viewport->height())
                    break;
                cell = below;
            }
        } else {
            const int first = top.isValid() ? top.row() : 0;
            const int last = bottom.isValid() ? bottom.row() : model->rowCount(top.parent()) - 1;
            cell = model->index(Uniform(first, std::max(first, last)),
                                Uniform(0, std::max(0, model->columnCount(top.parent()) - 1)),
                                top.parent());
        }
        const QRect rect = view->visualRect(cell).intersected(viewport->rect());
        return rect.isEmpty() ? RandomPoint(viewport) : rect.center();
    }

    // A shown cell of a view, clicked or double clicked; on the way to a
    // job also right-clicked, and a closed row of a tree opened by a double
    // click.
    void Cell(QAbstractItemView* view, bool towardsJob = false) {
        QWidget* viewport = view->viewport();
        const QPoint at = CellPoint(view);
        const QModelIndex cell = view->indexAt(at);
        const auto* tree = qobject_cast<const QTreeView*>(view);
        const bool closed = towardsJob && tree != nullptr && cell.isValid() &&
                            view->model()->hasChildren(cell) && !tree->isExpanded(cell);
        const int pick = closed ? 0 : Uniform(0, 2);
        const bool twice = pick == 0;
        const Qt::MouseButton button = towardsJob && pick == 2 ? Qt::RightButton : Qt::LeftButton;
        Deliver(viewport,
                QStringLiteral("%1 cell (%2,%3)")
                    .arg(twice                      ? QStringLiteral("double click")
                         : button == Qt::LeftButton ? QStringLiteral("click")
                                                    : QStringLiteral("right click"))
                    .arg(at.x())
                    .arg(at.y()),
                [at, twice, button](QWidget* w) {
                    if (twice)
                        QTest::mouseDClick(w, Qt::LeftButton, {}, at);
                    else
                        QTest::mouseClick(w, button, {}, at);
                });
    }

    // ---- steps towards the jobs

    // A step of a user bent on one of the jobs run least so far (or on a
    // seldom opened dialog not shown yet): one of its controls the window
    // on top shows, used as its kind asks (a button clicked, a combo box's
    // choice stepped by a key, a view's cell clicked, double clicked or
    // right-clicked); on the main window with none shown, the job's menu
    // command or the page that holds its first control; in another window
    // off the way, now and then its close.
    void TowardsJob(QWidget* root) { Towards(root, Wanted()); }

    // A step towards one of `wanted`; on the tour a window off the way is
    // always closed.
    void Towards(QWidget* root, const std::set<QString>& wanted) {
        const std::vector<QWidget*> controls = JobControlsShown(root, wanted);
        if (!controls.empty()) {
            UseJobControl(
                Uniform(0, 1) == 0
                    ? controls.back()
                    : controls[static_cast<std::size_t>(Uniform(0, int(controls.size()) - 1))]);
            return;
        }
        if (qobject_cast<TWTallvaneForm*>(root->window()) == nullptr) {
            if (touring_ && qobject_cast<QMenu*>(root) != nullptr)
                Deliver(root, QStringLiteral("key Escape"),
                        [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
            else if (touring_ || Uniform(0, 2) == 0)
                Deliver(root->window(), QStringLiteral("close the window"),
                        [](QWidget* w) { w->window()->close(); });
            else
                ButtonOrCell(root);
            return;
        }
        const std::vector<QString> jobs(wanted.begin(), wanted.end());
        const QString job = jobs[static_cast<std::size_t>(Uniform(0, int(jobs.size()) - 1))];
        // A command that the page shown leaves disabled waits for the page.
        if (const char* command = CommandOf(job); command != nullptr) {
            const auto* action = root->findChild<QAction*>(QLatin1String(command));
            if (action != nullptr && action->isEnabled()) {
                MenuCommand(root, command);
                return;
            }
        }
        JobPageOf(root, job);
    }

    // The menu command that sets the job going or opens the dialog, if one does.
    static const char* CommandOf(const QString& target) {
        for (const KnownJob& known : kJobs)
            if (known.command != nullptr && target == QLatin1String(known.name))
                return known.command;
        for (const Way& way : kWays)
            if (way.command != nullptr && target == QLatin1String(way.target))
                return way.command;
        return nullptr;
    }

    // The jobs run least so far, and the pages, dialogs and commands not
    // reached yet.
    std::set<QString> Wanted() const {
        std::set<QString> wanted = jobs_.Least();
        for (const QString& name : Unreached())
            wanted.insert(name);
        return wanted;
    }

    bool Reached(const Target& target) const {
        if (target.kind == std::string_view("shown"))
            return coverage_.WasShown(target.name);
        if (target.kind == std::string_view("command"))
            return coverage_.Runs(target.name) > 0;
        return jobs_.Ended(target.name) > 0;
    }

    // The pages, dialogs, commands and jobs not reached yet, in the order
    // of the tour.
    std::vector<QString> Unreached() const {
        std::vector<QString> names;
        for (const Target& target : Targets())
            if (!Reached(target))
                names.push_back(target.name);
        return names;
    }

    // ---- the tour: every page, dialog, command and job first

    // While the tour lasts, each event is a step towards the first of them
    // not reached yet; false once it is over.
    bool TourStep(QWidget* root) {
        if (!touring_)
            return false;
        const QString target = TourTarget();
        if (target.isEmpty()) {
            EndTour();
            return false;
        }
        Towards(root, {target});
        return true;
    }

    // The first not reached yet and not given up; none at the tour's end.
    QString TourTarget() {
        for (const QString& name : Unreached()) {
            if (givenUp_.contains(name))
                continue;
            if (name != tourTarget_) {
                tourTarget_ = name;
                tourSteps_ = 0;
                Log(QStringLiteral("(tour: towards %1)").arg(name));
            }
            if (++tourSteps_ <= kTourStepsPerTarget)
                return name;
            givenUp_.insert(name);
            Log(QStringLiteral("(tour: %1 given up after %2 steps)")
                    .arg(name)
                    .arg(kTourStepsPerTarget));
        }
        return {};
    }

    // Random events from now on, for the asked time; the other side's
    // limit for the run counts from the file written here.
    void EndTour() {
        touring_ = false;
        randomSince_.start();
        Log(QStringLiteral("(tour over after %1 events)").arg(sent_));
        QFile file(home_ + "/" + kTourFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(static_cast<qlonglong>(sent_)));
    }

    void UseJobControl(QWidget* control) {
        if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
            Cell(view, true);
        } else if (qobject_cast<QComboBox*>(control) != nullptr) {
            const Qt::Key key = Uniform(0, 2) == 0 ? Qt::Key_Up : Qt::Key_Down;
            Deliver(control, QStringLiteral("key %1").arg(QKeySequence(key).toString()),
                    [key](QWidget* w) { QTest::keyClick(w, key); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            ClickButton(button);
        }
    }

    // The control of the window so named, or the tool button that carries
    // the action so named; when it is shown, enabled and in the window.
    static QWidget* ShownControl(QWidget* root, const char* name) {
        QWidget* control = root->findChild<QWidget*>(QLatin1String(name));
        if (control == nullptr)
            for (QToolButton* button : root->findChildren<QToolButton*>())
                if (button->defaultAction() != nullptr &&
                    button->defaultAction()->objectName() == QLatin1String(name) &&
                    button->isVisible())
                    control = button;
        if (control == nullptr || !control->isVisible() || !control->isEnabled() ||
            control->window() != root->window())
            return nullptr;
        return control;
    }

    static bool Checked(QWidget* root, const QString& name) {
        const auto* button =
            qobject_cast<const QAbstractButton*>(ShownControl(root, qPrintable(name)));
        return button != nullptr && button->isChecked();
    }

    // The controls of the jobs the window on top shows, in the order of
    // the way.
    static std::vector<QWidget*> JobControlsShown(QWidget* root, const std::set<QString>& jobs) {
        const QString window = root->window()->objectName();
        std::vector<QWidget*> controls;
        for (const JobControl& job : kJobControls) {
            const QStringList ways = QString::fromLatin1(job.job).split(QLatin1Char('|'));
            if (window != QLatin1String(job.window) ||
                std::none_of(ways.begin(), ways.end(),
                             [&jobs](const QString& way) { return jobs.contains(way); }))
                continue;
            QWidget* control = ShownControl(root, job.control);
            // A checked button is a step already taken (a mode chosen).
            if (control == nullptr || Checked(root, QLatin1String(job.control)))
                continue;
            const QStringList before = job.after != nullptr
                                           ? QString::fromLatin1(job.after).split(QLatin1Char('|'))
                                           : QStringList();
            if (!before.isEmpty() &&
                std::none_of(before.begin(), before.end(),
                             [root](const QString& name) { return Checked(root, name); }))
                continue;
            controls.push_back(control);
        }
        return controls;
    }

    // A dialog on the way to a job run least so far, where a user bent on
    // the job spends more of the events on it (not so many that the other
    // dialogs and jobs are left out).
    bool InJobWindow(QWidget* root) const {
        return qobject_cast<TWTallvaneForm*>(root->window()) == nullptr &&
               !JobControlsShown(root, Wanted()).empty();
    }

    // The tab of the main window's page that holds the job's first
    // control, when another page is shown.
    void JobPageOf(QWidget* root, const QString& job) {
        auto* pages = root->findChild<QTabWidget*>(QStringLiteral("MainPage"));
        int index = -1;
        for (const Way& way : kWays)
            if (job == QLatin1String(way.target) && way.page != nullptr && pages != nullptr)
                if (QWidget* w = pages->findChild<QWidget*>(QLatin1String(way.page)))
                    index = pages->indexOf(w);
        // A page is its own way.
        if (index < 0 && pages != nullptr)
            if (QWidget* w = pages->findChild<QWidget*>(job))
                index = pages->indexOf(w);
        if (index < 0 || index == pages->currentIndex() || !pages->tabBar()->isVisible()) {
            ButtonOrCell(root);
            return;
        }
        const QPoint at = pages->tabBar()->tabRect(index).center();
        Deliver(pages->tabBar(),
                QStringLiteral("tab %1 '%2'").arg(index).arg(pages->tabText(index)),
                [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
    }

    // The print, page and file dialogs of Qt are answered, never clicked
    // at: their controls reach printers and folders outside the run.
    bool AnswerSystemDialog(QWidget* root) {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(root);
        if (dialog == nullptr)
            return false;
        bool accept = false;
        if (auto* files = qobject_cast<QFileDialog*>(root)) {
            const FileQuestion question{
                files->acceptMode() == QFileDialog::AcceptSave ? FileQuestion::Kind::Save
                : files->fileMode() == QFileDialog::Directory  ? FileQuestion::Kind::Folder
                                                               : FileQuestion::Kind::Open,
                files->windowTitle(), random_input::ExtensionsOfNameFilters(files->nameFilters())};
            const std::optional<QString> answer = AnswerFile(question);
            accept = answer.has_value();
            if (answer)
                files->selectFile(*answer);
        } else if (auto* print = qobject_cast<QPrintDialog*>(root)) {
            // On the tour the print goes ahead, so that its job runs.
            accept = touring_ || Uniform(0, 1) == 1;
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(home_ + QStringLiteral("/print.pdf"));
        } else if (qobject_cast<QPageSetupDialog*>(root) != nullptr) {
            accept = Uniform(0, 1) == 1;
        } else {
            return false;
        }
        Log(QStringLiteral("answer %1: %2").arg(Describe(root), accept ? "accept" : "reject"));
        pending_ = true;
        QTimer::singleShot(0, this, [this, dialog, accept] {
            pending_ = false;
            if (dialog)
                dialog->done(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        return true;
    }

    QWidget* RandomWidget(QWidget* root) {
        std::vector<QWidget*> widgets{root};
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && w->window() == root->window() &&
                !w->rect().isEmpty())
                widgets.push_back(w);
        return widgets[static_cast<std::size_t>(Uniform(0, int(widgets.size()) - 1))];
    }

    QPoint RandomPoint(const QWidget* w) {
        return {Uniform(0, std::max(0, w->width() - 1)), Uniform(0, std::max(0, w->height() - 1))};
    }

    // Runs the delivery from a timer of its own; the next event waits for
    // it, so that a window it opens is on screen when that event is chosen.
    void Deliver(QWidget* target, const QString& what, std::function<void(QWidget*)> send) {
        Log(what + QStringLiteral(" -> ") + Describe(target));
        QPointer<QWidget> guarded = target;
        pending_ = true;
        QTimer::singleShot(0, this, [this, guarded, send = std::move(send)] {
            pending_ = false;
            if (!guarded)
                return;
            jobs_.BeginDelivery();
            send(guarded);
            jobs_.EndDelivery();
        });
    }

    void Key(QWidget* root) {
        // The window's own focus, which does not wait for the window to be
        // activated.
        QWidget* focus = root->focusWidget();
        QWidget* target = focus != nullptr && focus->isVisible() ? focus : root;
        static const Qt::Key kNamed[] = {
            Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab,    Qt::Key_Backtab,  Qt::Key_Left,
            Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Delete,   Qt::Key_Backspace,
            Qt::Key_Home,   Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space};
        static const char* const kJapanese[] = {"食費", "あ", "コーヒー", "１２３", "円", "ガス代"};
        const int pick = Uniform(0, 99);
        if (pick < 25) {
            const char digit = static_cast<char>('0' + Uniform(0, 9));
            Deliver(target, QStringLiteral("key %1").arg(digit),
                    [digit](QWidget* w) { QTest::keyClick(w, digit); });
        } else if (pick < 40) {
            const char letter = static_cast<char>('a' + Uniform(0, 25));
            Deliver(target, QStringLiteral("key %1").arg(letter),
                    [letter](QWidget* w) { QTest::keyClick(w, letter); });
        } else if (pick < 48) {
            const QString text = QString::fromUtf8(kJapanese[Uniform(0, 5)]);
            Deliver(target, QStringLiteral("text %1").arg(text), [text](QWidget* w) {
                for (const QChar c : text) {
                    QPointer<QWidget> guarded = w;
                    if (guarded)
                        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c),
                                            Qt::NoModifier);
                }
            });
        } else if (pick < 80) {
            const Qt::Key key = kNamed[Uniform(0, int(std::size(kNamed)) - 1)];
            Deliver(target, QStringLiteral("key %1").arg(QKeySequence(key).toString()),
                    [key](QWidget* w) { QTest::keyClick(w, key); });
        } else if (pick < 88) {
            const auto key = static_cast<Qt::Key>(Qt::Key_F1 + Uniform(0, 11));
            Deliver(target, QStringLiteral("key %1").arg(QKeySequence(key).toString()),
                    [key](QWidget* w) { QTest::keyClick(w, key); });
        } else {
            const auto key = static_cast<Qt::Key>(Qt::Key_A + Uniform(0, 25));
            const Qt::KeyboardModifier modifier = pick < 96 ? Qt::ControlModifier : Qt::AltModifier;
            Deliver(target,
                    QStringLiteral("key %1").arg(QKeySequence(int(modifier) | int(key)).toString()),
                    [key, modifier](QWidget* w) { QTest::keyClick(w, key, modifier); });
        }
    }

    void Click(QWidget* root) {
        QWidget* target = RandomWidget(root);
        const QPoint at = RandomPoint(target);
        const int pick = Uniform(0, 9);
        const QString where = QStringLiteral("(%1,%2)").arg(at.x()).arg(at.y());
        if (pick < 6)
            Deliver(target, QStringLiteral("click ") + where,
                    [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
        else if (pick < 8)
            Deliver(target, QStringLiteral("double click ") + where,
                    [at](QWidget* w) { QTest::mouseDClick(w, Qt::LeftButton, {}, at); });
        else
            Deliver(target, QStringLiteral("right click ") + where, [at](QWidget* w) {
                QTest::mouseClick(w, Qt::RightButton, {}, at);
                QPointer<QWidget> guarded = w;
                QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
                if (guarded)
                    QApplication::sendEvent(w, &menu);
            });
    }

    void Drag(QWidget* root) {
        QWidget* target = RandomWidget(root);
        const QPoint from = RandomPoint(target);
        const QPoint to = RandomPoint(target);
        Deliver(target,
                QStringLiteral("drag (%1,%2)-(%3,%4)")
                    .arg(from.x())
                    .arg(from.y())
                    .arg(to.x())
                    .arg(to.y()),
                [from, to](QWidget* w) {
                    QPointer<QWidget> guarded = w;
                    QTest::mousePress(w, Qt::LeftButton, {}, from);
                    if (guarded)
                        QTest::mouseMove(w, (from + to) / 2);
                    if (guarded)
                        QTest::mouseMove(w, to);
                    if (guarded)
                        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
                });
    }

    void Wheel(QWidget* root) {
        QWidget* target = RandomWidget(root);
        const QPoint at = RandomPoint(target);
        const int steps = Uniform(0, 1) == 1 ? 120 : -120;
        Deliver(target, QStringLiteral("wheel %1 (%2,%3)").arg(steps).arg(at.x()).arg(at.y()),
                [at, steps](QWidget* w) {
                    QWheelEvent wheel(at, w->mapToGlobal(at), {}, QPoint(0, steps), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(w, &wheel);
                });
    }

    // Closes what is open, then saves the book as the program's end does
    // and notes what the save held.
    void Finish() {
        if (!finishing_)
            Log(QStringLiteral("finishing after %1 events").arg(sent_));
        finishing_ = true;
        QWidget* open = QApplication::activePopupWidget();
        if (open == nullptr)
            open = QApplication::activeModalWidget();
        if (open != nullptr && ++closing_ < kClosingTries) {
            Log(QStringLiteral("closing ") + Describe(open));
            if (auto* dialog = qobject_cast<QDialog*>(open))
                dialog->done(QDialog::Rejected);
            else
                open->close();
            return;
        }
        timer_.stop();
        QFile saved(home_ + "/" + kSavedFile);
        saved.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (dzCARGO* book = CurrentBook()) {
            book->Ledger().DiscardPendingEntries();
            const bool written = book->SaveBook(true);
            saved.write((QText(book->BookPath().View()) + "\n").toUtf8());
            saved.write(written ? "saved\n" : "not saved\n");
            for (const std::string& line : EntryLines(*book))
                saved.write((line + "\n").c_str());
        }
        saved.close();
        coverage_.Write(home_ + "/" + kCoverageFile);
        Log(QStringLiteral("done"));
        QCoreApplication::exit(0);
    }

    Options options_;
    QString home_;
    const Coverage& coverage_;
    Jobs& jobs_;
    std::mt19937 rng_;
    QFile log_;
    AcceptedEntries accepted_;
    QTimer timer_;
    QElapsedTimer clock_;
    // The tour: whether it lasts, its target, the steps towards it, the
    // targets it went on without; the random events' start.
    bool touring_ = true;
    QString tourTarget_;
    int tourSteps_ = 0;
    std::set<QString> givenUp_;
    QElapsedTimer randomSince_;
    long sent_ = 0;
    int closing_ = 0;
    bool finishing_ = false;
    // An event is chosen and waits for its delivery.
    bool pending_ = false;
    int unwindingWaits_ = 0;
    // The rest of the way to a chosen menu command, and whether it is keyed.
    std::vector<QPointer<QAction>> menuPath_;
    bool menuByKeys_ = false;
    // The question on top and when the user answers it.
    QPointer<QMessageBox> question_;
    qint64 answerAtMs_ = 0;
    // The question out of reach, since when, and whether the run stopped
    // for it.
    QPointer<QMessageBox> coveredQuestion_;
    QElapsedTimer coveredSince_;
    bool frozen_ = false;
    // A job holds the user's events back, since when, and when that was
    // last written down.
    bool holding_ = false;
    QElapsedTimer heldSince_;
    qint64 lastHeldNoteMs_ = 0;
};

int RunChild(int argc, char** argv, const Options& options) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zemlark"));
    const QString home = options.folder;
    platform::SetInstanceServerNameForTesting(home + QStringLiteral("/instance.sock"));
    platform::InstallWidgetMessageBox();
    InstallLineInputDialog();
    InstallNetBankImport();
    InstallEntryPickers();

    Jobs jobs;
    Coverage coverage(home, jobs);
    app.installEventFilter(&coverage);
    RandomUser user(options, home, coverage, jobs);
    // Web addresses and programs are written down, never opened.
    auto shellLog = std::make_shared<QFile>(home + "/" + kShellFile);
    shellLog->open(QIODevice::WriteOnly | QIODevice::Append);
    platform::SetShellHook([shellLog](const platform::ShellRequest& request) {
        shellLog->write((QText(request.target) + "\n").toUtf8());
        shellLog->flush();
        return true;
    });
    UrlRecorder recorder(shellLog);
    for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Record");
    SetFileDialogPresenter(
        [&user](QWidget*, const FileDialogRequest& r) { return user.AnswerFileQuestion(r); });
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(home + QStringLiteral("/print.pdf"));

    // The window exists once the start-up has run; it is watched from then on.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&user, &coverage, &watch] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TWTallvaneForm*>(top) != nullptr) {
                top->installEventFilter(&user);
                coverage.WatchCommands(*top);
                watch.stop();
            }
    });
    watch.start(1);
    const int code = RunZemlark({BookPathIn(home).toStdU16String()});
    for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    return code;
}

// ---------------------------------------------------------------- the parent

QStringList LastLines(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines;
}

// The offscreen screen of the run, as small as the screens the program is
// made for.
QString WriteScreenFile(const QString& home) {
    const QString path = home + "/" + kScreenFile;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, )"
                                  R"("width": %1, "height": %2, "logicalDpi": 96, )"
                                  R"("logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(kScreenWidth)
                       .arg(kScreenHeight)
                       .toUtf8());
    return path;
}

// The faults the program showed on screen, one a line, joined.
QString ScreenFaults(const QString& home) {
    QFile file(home + "/" + kFaultsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .join(QStringLiteral("; "));
}

// Prints what the run showed and ran, and what it looks for and never reached.
void PrintCoverage(const QString& home) {
    if (QFile tour(home + "/" + kTourFile); tour.open(QIODevice::ReadOnly))
        std::printf("tour: every page, dialog, command and job tried in the first %s events\n",
                    tour.readAll().constData());
    QFile file(home + "/" + kCoverageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("coverage: none written (the run did not end normally)\n");
        return;
    }
    std::map<QString, std::map<QString, int>> counts; // by kind, then name
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(line).split(QLatin1Char(' '));
        if (parts.size() == 3)
            counts[parts[0]][parts[1]] = parts[2].toInt();
    }
    const auto print = [&counts](const char* title, const char* kind) {
        const std::map<QString, int>& named = counts[QString::fromLatin1(kind)];
        std::printf("%s (%zu):", title, named.size());
        for (const auto& [name, count] : named)
            std::printf(" %s %d", qPrintable(name), count);
        std::printf("\n");
    };
    print("pages and dialogs shown", "shown");
    print("commands run", "command");
    print("jobs run", "job-run");
    print("jobs to their question", "job-asked");
    print("jobs to their end", "job-ended");
    print("jobs begun while another ran (outer>inner)", "job-inside-job");
    QStringList missing;
    for (const Target& target : Targets())
        if (!counts[QString::fromLatin1(target.kind)].contains(target.name))
            missing << target.name;
    std::printf("missing (%lld): %s\n", static_cast<long long>(missing.size()),
                missing.isEmpty() ? "none" : qPrintable(missing.join(QLatin1Char(' '))));
}

// The entries the window showed as accepted, in the last book it opened,
// at least kAcceptedToDiskMs before the run ended: each with how often it
// must be in the book. No path when the book was open for reference only.
struct AcceptedBook {
    QString path;
    std::map<std::string, int> entries;
};
AcceptedBook AcceptedBefore(const QString& home, qint64 endedAt) {
    AcceptedBook book;
    QFile file(home + "/" + kAcceptedFile);
    if (!file.open(QIODevice::ReadOnly))
        return book;
    std::map<std::string, std::pair<int, qint64>> seen; // how often, last change
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("book ")) {
            seen.clear();
            book.path = line.endsWith(" (read only)") ? QString() : QString::fromUtf8(line.mid(5));
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        if (space < 2 || (line[0] != '+' && line[0] != '-'))
            continue;
        auto& [count, changedAt] = seen[line.mid(space + 1).toStdString()];
        count += line[0] == '+' ? 1 : -1;
        changedAt = line.mid(1, space - 1).toLongLong();
    }
    for (const auto& [line, state] : seen)
        if (state.first > 0 && state.second <= endedAt - kAcceptedToDiskMs)
            book.entries[line] = state.first;
    return book;
}

// The accepted entries that the book lacks.
std::vector<std::string> AcceptedButLost(const AcceptedBook& accepted,
                                         const std::vector<std::string>& now) {
    std::map<std::string, int> held;
    for (const std::string& line : now)
        ++held[line];
    std::vector<std::string> lost;
    for (const auto& [line, count] : accepted.entries)
        if (held[line] < count)
            lost.push_back(line);
    return lost;
}

// What is wrong with the book the run left behind; empty when nothing.
QString CheckBook(const QString& home, bool endedNormally, qint64 endedAt) {
    platform::SetMessagePresenter(
        [](const platform::MessageRequest&) { return platform::MessageAnswer::Yes; });
    QFile savedFile(home + "/" + kSavedFile);
    QString bookPath = BookPathIn(home);
    std::vector<std::string> saved;
    bool savedWhole = false;
    if (endedNormally && savedFile.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = savedFile.readAll().split('\n');
        if (lines.size() >= 2) {
            bookPath = QString::fromUtf8(lines[0]);
            savedWhole = lines[1] == "saved";
            for (qsizetype n = 2; n < lines.size(); ++n)
                if (!lines[n].isEmpty())
                    saved.push_back(lines[n].toStdString());
        }
    }
    const AcceptedBook accepted = AcceptedBefore(home, endedAt);
    if (!savedWhole && !accepted.path.isEmpty())
        bookPath = accepted.path; // the book the window had open when the run ended
    dzCARGO book;
    const int opened = book.Open(MString(bookPath.toStdU16String()));
    if (opened == CARGO::kOpenFailed || !book.LoadBook())
        return QStringLiteral("the book %1 does not open").arg(bookPath);
    QString fault;
    if (savedWhole) {
        const std::vector<std::string> now = EntryLines(book);
        std::vector<std::string> lost;
        std::set_difference(saved.begin(), saved.end(), now.begin(), now.end(),
                            std::back_inserter(lost));
        if (!lost.empty())
            fault = QStringLiteral("%1 of the %2 saved entries are missing from %3 (first: %4)")
                        .arg(lost.size())
                        .arg(saved.size())
                        .arg(bookPath, QString::fromStdString(lost.front()));
    }
    if (fault.isEmpty() && accepted.path == bookPath) {
        const std::vector<std::string> lost = AcceptedButLost(accepted, EntryLines(book));
        if (!lost.empty())
            fault = QStringLiteral("%1 of the %2 entries shown as accepted are missing from %3 "
                                   "(first: %4)")
                        .arg(lost.size())
                        .arg(accepted.entries.size())
                        .arg(bookPath, QString::fromStdString(lost.front()));
    }
    book.Close();
    return fault;
}

int RunParent(int argc, char** argv, Options options) {
    QCoreApplication app(argc, argv);
    std::optional<QTemporaryDir> temporary;
    if (options.folder.isEmpty()) {
        temporary.emplace(QDir::tempPath() + QStringLiteral("/zemlark-random-XXXXXX"));
        options.folder = temporary->path();
    }
    const QString home = QDir(options.folder).absolutePath();
    QDir().mkpath(home + QStringLiteral("/Documents/Tallvane"));
    const std::string made =
        BookMaker::MakeBookFile(BookPathIn(home).toStdU16String(), kBookEntries);
    if (!made.empty()) {
        std::fprintf(stderr, "random input: cannot make the book: %s\n", made.c_str());
        return 2;
    }
    if (const std::string samples = random_input::MakeSampleFiles(home, BookPathIn(home));
        !samples.empty()) {
        std::fprintf(stderr, "random input: cannot make the sample files: %s\n", samples.c_str());
        return 2;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")) ==
        QStringLiteral("offscreen"))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + WriteScreenFile(home));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(home + QStringLiteral("/program.err"));
    QStringList args{QStringLiteral("--child"),
                     QStringLiteral("--seed"),
                     QString::number(options.seed),
                     QStringLiteral("--seconds"),
                     QString::number(options.seconds),
                     QStringLiteral("--folder"),
                     home};
    if (options.events >= 0)
        args << QStringLiteral("--events") << QString::number(options.events);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted()) {
        std::fprintf(stderr, "random input: the program does not start\n");
        return 2;
    }

    // Each event is written down as it is sent: a log that stands still
    // while the program runs is a window that stopped answering.
    const QString events = home + "/" + kEventsFile;
    QElapsedTimer still, whole;
    still.start();
    whole.start();
    const QString frozen = home + "/" + kFrozenFile;
    const QString tour = home + "/" + kTourFile;
    bool toured = false;
    qint64 lastSize = -1;
    QString fault;
    while (!child.waitForFinished(200)) {
        // The asked time counts from the tour's end; the tour is bounded by
        // its steps, each watched as any event is.
        if (!toured && QFileInfo::exists(tour)) {
            toured = true;
            whole.restart();
        }
        if (QFile file(frozen); file.exists() && file.open(QIODevice::ReadOnly)) {
            fault = QStringLiteral("the window stopped answering for %1 s: %2")
                        .arg(kHangSeconds)
                        .arg(QString::fromUtf8(file.readAll()));
            child.kill();
            child.waitForFinished();
            break;
        }
        const qint64 size = QFileInfo(events).size();
        const bool started = size > 0;
        const qint64 stillLimitMs = (started ? kHangSeconds : kStartSeconds) * 1000LL;
        if (size != lastSize) {
            lastSize = size;
            still.restart();
        } else if (still.elapsed() > stillLimitMs ||
                   (toured && whole.elapsed() > (options.seconds + kSpareSeconds) * 1000LL)) {
            fault = still.elapsed() <= stillLimitMs ? QStringLiteral("the run did not end")
                    : started
                        ? QStringLiteral("the window stopped answering for %1 s").arg(kHangSeconds)
                        : QStringLiteral("the window did not start answering in %1 s")
                              .arg(kStartSeconds);
            child.kill();
            child.waitForFinished();
            break;
        }
    }
    const qint64 endedAt = QDateTime::currentMSecsSinceEpoch();
    const bool crashed = fault.isEmpty() && child.exitStatus() == QProcess::CrashExit;
    if (crashed)
        fault = QStringLiteral("the program died by signal %1").arg(child.exitCode());
    else if (fault.isEmpty() && child.exitCode() != 0)
        fault = QStringLiteral("the program ended with code %1").arg(child.exitCode());
    const QString bookFault = CheckBook(home, fault.isEmpty(), endedAt);
    if (fault.isEmpty())
        fault = bookFault;
    else if (!bookFault.isEmpty())
        fault += QStringLiteral("; ") + bookFault;
    if (const QString seen = ScreenFaults(home); !seen.isEmpty())
        fault = fault.isEmpty() ? seen : fault + QStringLiteral("; ") + seen;

    PrintCoverage(home);
    const QStringList last = LastLines(events, kShownEvents);
    const QString count = last.isEmpty() ? QStringLiteral("#0") : last.back().section(' ', 0, 0);
    if (fault.isEmpty()) {
        std::printf("random input: seed %u, %s events: passed\n", options.seed,
                    qPrintable(count.mid(1)));
        return 0;
    }
    std::printf("random input: seed %u FAILED: %s\n", options.seed, qPrintable(fault));
    std::printf("the last %lld events:\n", static_cast<long long>(last.size()));
    for (const QString& line : last)
        std::printf("  %s\n", qPrintable(line));
    // The platform the run had, when it was not the offscreen one.
    const QString platform = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::printf("replay: %s%s --seed %u --seconds %d --events %s\n",
                platform == QStringLiteral("offscreen")
                    ? ""
                    : qPrintable(QStringLiteral("QT_QPA_PLATFORM=%1 ").arg(platform)),
                qPrintable(QCoreApplication::applicationFilePath()), options.seed, kReplaySeconds,
                qPrintable(count.mid(1)));
    if (temporary)
        temporary->setAutoRemove(false);
    std::printf("run folder kept: %s\n", qPrintable(home));
    return 1;
}

} // namespace
} // namespace zl

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const std::optional<zl::Options> options = zl::ReadOptions(args);
    if (!options) {
        std::fprintf(stderr, "usage: zemlark-random-input --seed N [--seconds S] [--events N] "
                             "[--folder DIR]\n");
        return 2;
    }
    return options->child ? zl::RunChild(argc, argv, *options)
                          : zl::RunParent(argc, argv, *options);
}

#include "RandomInput.moc"
