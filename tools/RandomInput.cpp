// zemlark-random-input --seed N [--seconds S] [--events N] [--folder DIR]:
// the real main window on a generated book of 20,000 entries, fed random
// user events from the seed (keys, clicks, double and right clicks, drags,
// wheel steps) aimed at whatever is on screen, the modal window first.
// Message boxes get the same random events; file and print dialogs are
// answered inside the run's own folder (printing goes to PDF there) and web
// addresses and programs are only recorded.
//
// The program runs as a child of this one. The run fails on a death by a
// signal, on a window that stops answering for 10 s, and when the book left
// behind does not open or lacks an entry the last save held. A failure
// prints the seed and the last 200 events; --events N replays the first N
// events of a seed.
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
#include "ui/dialogs/EntryPickers.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/LineInput.h"
#include "ui/main/AppMain.h"
#include "ui/main/MainWindow.h"
#include "ui/main/NetBankImport.h"
#include "ui/widgets/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zl {
namespace {

constexpr int kBookEntries = 20000;
constexpr int kHangSeconds = 10;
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
constexpr char kShellFile[] = "shell.log";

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

// Every ledger entry of the book as one line of text (kind, sort key and
// body), sorted: what a saved book must still hold.
std::vector<std::string> EntryLines(dzCARGO& book) {
    std::vector<std::string> lines;
    for (M_TAG* node = book.Records().Head()->next; node != nullptr && node != book.GetTailRecord();
         node = node->next) {
        if (node->IsFree() || !IsLedgerKind(node->kind))
            continue;
        const auto body = ReadRecordBody(node);
        std::string line = std::to_string(node->kind) + " " + std::to_string(node->sortKey) + " ";
        static constexpr char kHex[] = "0123456789abcdef";
        for (std::size_t n = 0; n < 64; ++n) {
            line.push_back(kHex[body.data()[n] >> 4]);
            line.push_back(kHex[body.data()[n] & 15]);
        }
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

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

// The random user: one event every few milliseconds, each delivered from a
// timer of its own, so that a modal window an event opens runs its loop
// while the next events come.
class RandomUser : public QObject {
public:
    RandomUser(const Options& options, const QString& home)
        : options_(options), home_(home), rng_(options.seed), log_(home + "/" + kEventsFile) {
        log_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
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

    // A path for a file question: an existing file of the run's folder, a
    // new name there, or none.
    std::optional<std::u16string> AnswerFileQuestion(const FileDialogRequest& request) {
        const int pick = Uniform(0, 3);
        const QString folder = home_ + QStringLiteral("/Documents/Tallvane/");
        QString answer;
        if (pick == 0) {
            Log(QStringLiteral("file question '%1': cancelled").arg(QText(request.title)));
            return std::nullopt;
        }
        if (request.kind == FileDialogRequest::Kind::Folder) {
            answer = pick == 1 ? folder : home_ + QStringLiteral("/copies");
            QDir().mkpath(answer);
        } else if (pick == 1) {
            const QStringList files = QDir(folder).entryList(QDir::Files);
            answer = folder + (files.isEmpty() ? QStringLiteral("none.dvb")
                                               : files[Uniform(0, int(files.size()) - 1)]);
        } else {
            answer = folder + QStringLiteral("random%1.%2")
                                  .arg(Uniform(0, 9))
                                  .arg(pick == 2 ? QStringLiteral("dvb") : QStringLiteral("csv"));
        }
        Log(QStringLiteral("file question '%1': %2").arg(QText(request.title), answer));
        return answer.toStdU16String();
    }

private:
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

    bool Done() const {
        return clock_.elapsed() >= options_.seconds * 1000LL ||
               (options_.events >= 0 && sent_ >= options_.events);
    }

    void Step() {
        if (finishing_ || Done()) {
            Finish();
            return;
        }
        if (pending_ || (Unwinding() && Wait(QStringLiteral("a closed window's loop"))))
            return;
        QWidget* root = Root();
        if (root == nullptr)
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
        if (AnswerSystemDialog(root))
            return;
        const int kind = Uniform(0, 99);
        if (kind < 40)
            Key(root);
        else if (kind < 80)
            Click(root);
        else if (kind < 90)
            Drag(root);
        else
            Wheel(root);
    }

    // The print, page and file dialogs of Qt are answered, never clicked
    // at: their controls reach printers and folders outside the run.
    bool AnswerSystemDialog(QWidget* root) {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(root);
        if (dialog == nullptr)
            return false;
        const bool accept = Uniform(0, 1) == 1;
        if (auto* print = qobject_cast<QPrintDialog*>(root)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(home_ + QStringLiteral("/print.pdf"));
        } else if (auto* files = qobject_cast<QFileDialog*>(root)) {
            files->setDirectory(home_ + QStringLiteral("/Documents/Tallvane"));
            const QStringList names = files->directory().entryList(QDir::Files);
            if (!names.isEmpty())
                files->selectFile(names.front());
        } else if (qobject_cast<QPageSetupDialog*>(root) == nullptr) {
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
            if (guarded)
                send(guarded);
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
        Log(QStringLiteral("done"));
        QCoreApplication::exit(0);
    }

    Options options_;
    QString home_;
    std::mt19937 rng_;
    QFile log_;
    QTimer timer_;
    QElapsedTimer clock_;
    long sent_ = 0;
    int closing_ = 0;
    bool finishing_ = false;
    // An event is chosen and waits for its delivery.
    bool pending_ = false;
    int unwindingWaits_ = 0;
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

    RandomUser user(options, home);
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
    QObject::connect(&watch, &QTimer::timeout, [&user, &watch] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TWTallvaneForm*>(top) != nullptr) {
                top->installEventFilter(&user);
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

// What is wrong with the book the run left behind; empty when nothing.
QString CheckBook(const QString& home, bool endedNormally) {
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
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
    qint64 lastSize = -1;
    QString fault;
    while (!child.waitForFinished(200)) {
        const qint64 size = QFileInfo(events).size();
        if (size != lastSize) {
            lastSize = size;
            still.restart();
        } else if (still.elapsed() > kHangSeconds * 1000 ||
                   whole.elapsed() > (options.seconds + kSpareSeconds) * 1000LL) {
            fault = still.elapsed() > kHangSeconds * 1000
                        ? QStringLiteral("the window stopped answering for %1 s").arg(kHangSeconds)
                        : QStringLiteral("the run did not end");
            child.kill();
            child.waitForFinished();
            break;
        }
    }
    const bool crashed = fault.isEmpty() && child.exitStatus() == QProcess::CrashExit;
    if (crashed)
        fault = QStringLiteral("the program died by signal %1").arg(child.exitCode());
    else if (fault.isEmpty() && child.exitCode() != 0)
        fault = QStringLiteral("the program ended with code %1").arg(child.exitCode());
    const QString bookFault = CheckBook(home, fault.isEmpty());
    if (fault.isEmpty())
        fault = bookFault;
    else if (!bookFault.isEmpty())
        fault += QStringLiteral("; ") + bookFault;

    const QStringList last = LastLines(events, kShownEvents);
    const QString count = last.isEmpty() ? QStringLiteral("0") : last.back().section(' ', 0, 0);
    if (fault.isEmpty()) {
        std::printf("random input: seed %u, %s events: passed\n", options.seed,
                    qPrintable(count.mid(1)));
        return 0;
    }
    std::printf("random input: seed %u FAILED: %s\n", options.seed, qPrintable(fault));
    std::printf("the last %lld events:\n", static_cast<long long>(last.size()));
    for (const QString& line : last)
        std::printf("  %s\n", qPrintable(line));
    std::printf("replay: %s --seed %u --seconds %d --events %s\n",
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
