/*
 * Feeds command lines from files, from given lists and from standard input into one queue, and
 * runs them one by one against the simulated controller. Each line carries its source, file:line
 * or stdin:N, so that a failing command can be logged with it. RunQueued takes lines from the
 * queue until a command holds it; wait resumes it from a timer and drain from the controller's
 * StackEmpty signal, both through Resume. Execute splits one line into words and then changes the
 * controller's tables or state, calls one of its event methods, or prints to standard output.
 */
#include "simscript.h"

#include "simcontroller.h"
#include "simlog.h"

#include "events/cardholdersync.h"
#include "link/policyrecords.h"

#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

TSimScript::TSimScript(TSimController& controller, TSimLog& log, QObject* parent)
    : QObject(parent)
    , FController(controller)
    , FLog(log)
{
    // The signal is ignored unless a drain is holding the queue, so an empty stack during a wait
    // does not cut the wait short.
    connect(&FController, &TSimController::StackEmpty, this, [this] {
        if (FWaitDrain)
            Resume();
    });
}

TSimScript::~TSimScript() = default;

QString TSimScript::Help()
{
    return QStringLiteral(
        "present CARD NODE [in|out]      a card at a node's reader (decided from the tables)\n"
        "enrol CARD                      a card at the enrolment reader\n"
        "fire NODE [reset]               fire alarm at a node, or its end\n"
        "doorbell NODE                   somebody rings at a node\n"
        "contact NODE                    door contact alert at a node\n"
        "door NODE open|closed           the door of a node opens or closes\n"
        "pay CARD NODE [HUNDREDTHS]      a payment (default 100) from the card's credit\n"
        "node add NODE TYPE [SOFTWARE]   a node joins the bus and reports itself\n"
        "node report NODE CODE           a node report with any code\n"
        "node option NODE INDEX VALUE    set one option byte\n"
        "card add CARD [GROUP [YYYY-MM-DD]]  put a card in the card table\n"
        "card delete CARD                remove it\n"
        "card credit CARD HUNDREDTHS     set its credit\n"
        "rule GROUP NUMBER NODEGROUP PROFILE [OPTIONS]  one access-group rule (options in hex)\n"
        "profile POSITION WINDOWS        an access profile (HHMMHHMMDD windows, as stored)\n"
        "openprofile POSITION WINDOWS    a timed-open profile\n"
        "clock YYYY-MM-DD HH:MM[:SS]     set the controller's clock\n"
        "unplug | plug                   take the controller off the link, or back\n"
        "cut first|second                unplug at the next acknowledgement of that packet of an event\n"
        "wait MILLISECONDS               hold back the next lines\n"
        "drain                           hold back the next lines until every event is acknowledged\n"
        "burst COUNT [NODE [SECONDS]]    many access events at once (event times SECONDS apart)\n"
        "dump cards|rules|nodes|state    print a table on standard output\n"
        "echo TEXT                       print the text on standard output\n"
        "quit                            end the simulator");
}

bool TSimScript::AddFile(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    int number = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        FQueue.push_back({QString::fromUtf8(line), QStringLiteral("%1:%2").arg(path).arg(++number)});
    // The lines run from the event loop rather than at once, so lines added before the loop starts
    // run when it does.
    QTimer::singleShot(0, this, &TSimScript::RunQueued);
    return true;
}

void TSimScript::AddLines(const QStringList& lines, const QString& source)
{
    for (const QString& line : lines)
        FQueue.push_back({line, source});
    // Each call schedules a run, but the first run empties the queue, so the later ones find
    // nothing left to do.
    QTimer::singleShot(0, this, &TSimScript::RunQueued);
}

void TSimScript::ReadStandardInput()
{
    // The notifier fires whenever standard input has data, so reading never blocks the event loop.
    FInput = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(FInput, &QSocketNotifier::activated, this, &TSimScript::ReadInput);
}

void TSimScript::ReadInput()
{
    char chunk[4096];
    // There is one read per notification; a line split across two reads waits in FInputBuffer
    // until its newline arrives.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Zero means end of input and a negative value means a read error; both stop reading for good.
    if (n <= 0) {
        FInput->setEnabled(false); // end of input: the simulator goes on until it is stopped
        // A last line without a trailing newline is still queued.
        if (!FInputBuffer.isEmpty())
            FQueue.push_back({QString::fromUtf8(FInputBuffer), QStringLiteral("stdin:%1").arg(++FInputLine)});
        FInputBuffer.clear();
    } else {
        FInputBuffer.append(chunk, n);
        qsizetype end;
        while ((end = FInputBuffer.indexOf('\n')) >= 0) {
            // Lines are numbered from stdin:1 across all reads.
            FQueue.push_back({QString::fromUtf8(FInputBuffer.left(end)), QStringLiteral("stdin:%1").arg(++FInputLine)});
            FInputBuffer.remove(0, end + 1);
        }
    }
    // Unlike lines from files and lists, lines from standard input run at once.
    RunQueued();
}

void TSimScript::Resume()
{
    // Resume is called from the wait timer or, for a drain, from StackEmpty; it clears both holds
    // and then runs whatever has queued up meanwhile.
    FHeld = false;
    FWaitDrain = false;
    RunQueued();
}

void TSimScript::RunQueued()
{
    if (FRunning) // a command that runs the event loop does not run the next ones inside itself
        return;
    // Because FRunning is set before the loop, a nested call from ReadInput or a timer returns at
    // once, and this loop picks up the lines that call queued.
    FRunning = true;
    // FHeld is checked before each line, so a wait or drain stops the queue right after itself.
    while (!FHeld && !FQueue.empty()) {
        const TLine line = FQueue.front();
        FQueue.pop_front();
        QString error;
        // A failing line is reported, and the queue goes on with the next one.
        if (!Execute(line.Text, error)) {
            FLog.Line(QStringLiteral("%1: %2").arg(line.Source, error));
            if (FLog.WritesToFile()) // whoever typed the line sees the error as well
                std::fprintf(stderr, "zepsim: %s: %s\n", qPrintable(line.Source), qPrintable(error));
        }
    }
    FRunning = false;
}

void TSimScript::Print(const QStringList& lines)
{
    for (const QString& line : lines)
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Output is flushed so that a reader on a pipe sees each table or echo as soon as it is
    // printed.
    std::fflush(stdout);
}

bool TSimScript::Execute(const QString& text, QString& error)
{
    const QString trimmed = text.trimmed();
    // Blank lines and lines starting with # succeed without doing anything.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return true;
    // Words are split on any run of whitespace; only the command word is lower-cased, so arguments
    // keep their case for the parsers.
    const QStringList w = trimmed.split(QRegularExpression(QStringLiteral("\\s+")));
    const QString command = w[0].toLower();
    // A missing argument reads as an empty string, so optional words can be tested without
    // checking the size.
    const auto arg = [&w](int i) { return i < w.size() ? w[i] : QString(); };
    const auto need = [&](int count) {
        // The count excludes the command word: "present 1000a000 0010" meets need(2).
        if (w.size() - 1 >= count)
            return true;
        error = QStringLiteral("\"%1\" needs more arguments").arg(trimmed);
        return false;
    };
    const auto number = [&](const QString& t, int& value, int base = 10) {
        bool ok = false;
        value = t.toInt(&ok, base);
        if (!ok)
            error = QStringLiteral("\"%1\" is not a number").arg(t);
        return ok;
    };
    // A number that travels in one byte (or, with a larger maximum, in two).
    const auto byte = [&](const QString& t, int& value, int base = 10, int maximum = 255) {
        if (!number(t, value, base))
            return false;
        // Negative values are rejected too: "-1" parses as a number but lies outside 0 to 255.
        if (value >= 0 && value <= maximum)
            return true;
        error = QStringLiteral("%1 lies outside 0 to %2").arg(t).arg(maximum);
        return false;
    };
    const auto card = [&](const QString& t, uint32_t& value) {
        if (ParseCard(t, value))
            return true;
        error = QStringLiteral("\"%1\" is not an 8-digit hexadecimal card number").arg(t);
        return false;
    };
    const auto node = [&](const QString& t, uint16_t& value) {
        if (ParseNodeNumber(t, value))
            return true;
        error = QStringLiteral("\"%1\" is not a 4-digit hexadecimal node number").arg(t);
        return false;
    };
    uint32_t c = 0;
    uint16_t n = 0;
    int v = 0, v2 = 0;

    if (command == QLatin1String("present")) {
        // The optional direction is checked first; "out" passes true, while empty or "in" passes
        // false.
        const QString direction = arg(3).toLower();
        if (!(direction.isEmpty() || direction == QLatin1String("in") || direction == QLatin1String("out"))) {
            error = QStringLiteral("direction \"%1\" is neither in nor out").arg(arg(3));
            return false;
        }
        // The chain stops at the first failing check, and each check has already set the error
        // text.
        return need(2) && card(arg(1), c) && node(arg(2), n) &&
               FController.Present(c, n, direction == QLatin1String("out"), error);
    }
    if (command == QLatin1String("enrol")) {
        if (!need(1) || !card(arg(1), c))
            return false;
        FController.Enrol(c);
        return true;
    }
    if (command == QLatin1String("fire"))
        return need(1) && node(arg(1), n) && FController.Fire(n, arg(2).toLower() == QLatin1String("reset"), error);
    if (command == QLatin1String("doorbell"))
        return need(1) && node(arg(1), n) && FController.Doorbell(n, error);
    if (command == QLatin1String("contact"))
        return need(1) && node(arg(1), n) && FController.Contact(n, error);
    if (command == QLatin1String("door")) {
        const QString state = arg(2).toLower();
        if (!need(2) || !node(arg(1), n))
            return false;
        if (state != QLatin1String("open") && state != QLatin1String("closed")) {
            error = QStringLiteral("door state \"%1\" is neither open nor closed").arg(arg(2));
            return false;
        }
        return FController.Door(n, state == QLatin1String("open"), error);
    }
    if (command == QLatin1String("pay")) {
        // The amount defaults to 100 hundredths and may be up to 65535 when given.
        v = 100;
        return need(2) && card(arg(1), c) && node(arg(2), n) && (w.size() < 4 || byte(arg(3), v, 10, 65535)) &&
               FController.Pay(c, n, v, error);
    }
    if (command == QLatin1String("node")) {
        const QString what = arg(1).toLower();
        if (what == QLatin1String("add")) {
            // The software value defaults to 1, while the type must be given.
            v2 = 1;
            if (!need(3) || !node(arg(2), n) || !byte(arg(3), v) || (w.size() > 4 && !byte(arg(4), v2)))
                return false;
            FController.AddNode(n, v, v2);
            return true;
        }
        if (what == QLatin1String("report"))
            return need(3) && node(arg(2), n) && byte(arg(3), v) && FController.NodeReport(n, uint8_t(v), error);
        if (what == QLatin1String("option")) {
            if (!need(4) || !node(arg(2), n) || !byte(arg(3), v) || !byte(arg(4), v2))
                return false;
            // Options can be set only on a node that has already been added to the bus.
            TSimNode* target = FController.Tables.FindNode(n);
            if (!target) {
                error = QStringLiteral("node %1 is not on the bus").arg(arg(2));
                return false;
            }
            target->Options[size_t(v)] = uint8_t(v2);
            return true;
        }
        error = QStringLiteral("node needs add, report or option");
        return false;
    }
    if (command == QLatin1String("card")) {
        const QString what = arg(1).toLower();
        // Every card subcommand needs a valid card number, so "card foo xyz" reports the bad card
        // rather than the unknown subcommand.
        if (!need(2) || !card(arg(2), c))
            return false;
        if (what == QLatin1String("add")) {
            QDate until;
            // Without a group the card gets access group 0, because v is still 0.
            if (w.size() > 3 && !byte(arg(3), v))
                return false;
            if (w.size() > 4) {
                until = QDate::fromString(arg(4), Qt::ISODate);
                if (!until.isValid()) {
                    error = QStringLiteral("\"%1\" is not a date YYYY-MM-DD").arg(arg(4));
                    return false;
                }
            }
            // Only a false result from AddCard is reported, as a full table; the entry is then
            // looked up to set its group and its validity date.
            if (!FController.Tables.AddCard(c)) {
                error = QStringLiteral("the card table is full");
                return false;
            }
            TSimCard* entry = FController.Tables.FindCard(c);
            entry->AccessGroup = uint8_t(v);
            TCardHolderSync::PackValidUntil(QDateTime(until, QTime(0, 0)), entry->ValidD1, entry->ValidD2);
            return true;
        }
        if (what == QLatin1String("delete")) {
            FController.Tables.DeleteCard(c);
            return true;
        }
        if (what == QLatin1String("credit")) {
            TSimCard* entry = FController.Tables.FindCard(c);
            // Credit lies in 0 to 65535 hundredths.
            if (!need(3) || !byte(arg(3), v, 10, 65535))
                return false;
            if (!entry) {
                error = QStringLiteral("card %1 is not in the card table").arg(arg(2));
                return false;
            }
            entry->Credit = v;
            return true;
        }
        error = QStringLiteral("card needs add, delete or credit");
        return false;
    }
    if (command == QLatin1String("rule")) {
        int group = 0, slot = 0, nodeGroup = 0, profile = 0, options = 0;
        // Group and rule number are plain numbers, and SetRule decides whether they are in range.
        // Node group and profile are bytes, and the optional options byte is read as hex, so "rule
        // 1 2 3 0 80" sets options 0x80.
        if (!need(4) || !number(arg(1), group) || !number(arg(2), slot) || !byte(arg(3), nodeGroup) ||
            !byte(arg(4), profile) || (w.size() > 5 && !byte(arg(5), options, 16)))
            return false;
        TAccessGroupRule rule;
        rule.AGID = group;
        rule.NGID = nodeGroup;
        rule.ProfileID = profile;
        rule.AGOptions1 = uint8_t(options);
        if (!FController.Tables.SetRule(rule, slot)) {
            error = QStringLiteral("access group %1 rule %2 lies beyond the capacity").arg(group).arg(slot);
            return false;
        }
        return true;
    }
    if (command == QLatin1String("profile") || command == QLatin1String("openprofile")) {
        if (!need(1) || !number(arg(1), v))
            return false;
        const bool open = command == QLatin1String("openprofile");
        // All seven windows are written each time; any window not given stays as zero bytes, so a
        // profile line replaces the whole profile.
        const QStringList windows = ProfileWindows(arg(2), 7);
        for (int k = 1; k <= 7; ++k) {
            std::array<uint8_t, 5> bytes{};
            if (k <= windows.size() && !TimeWindowBytes(windows[k - 1], bytes, error))
                return false;
            if (!FController.Tables.SetWindow(open, v, k, bytes)) {
                error = QStringLiteral("profile %1 lies beyond the capacity").arg(v);
                return false;
            }
        }
        return true;
    }
    if (command == QLatin1String("clock")) {
        QString timeText = arg(2);
        // Seconds are optional: 12:30 becomes 12:30:00 before parsing.
        if (timeText.size() == 5)
            timeText += QStringLiteral(":00");
        const QDateTime time(QDate::fromString(arg(1), Qt::ISODate), QTime::fromString(timeText, QStringLiteral("HH:mm:ss")));
        if (!time.isValid()) {
            // mid(6) drops "clock ", so the message echoes only the arguments as typed.
            error = QStringLiteral("\"%1\" is not a time YYYY-MM-DD HH:MM[:SS]").arg(trimmed.mid(6));
            return false;
        }
        FController.SetClock(time);
        return true;
    }
    if (command == QLatin1String("unplug")) {
        FController.Unplug();
        return true;
    }
    if (command == QLatin1String("cut")) {
        if (!need(1))
            return false;
        // first and second are matched case-sensitively, because arg(1) is not lower-cased here.
        if (arg(1) != QLatin1String("first") && arg(1) != QLatin1String("second")) {
            error = QStringLiteral("cut needs first or second");
            return false;
        }
        FController.CutAfterAcknowledgement(arg(1) == QLatin1String("first") ? 1 : 2);
        return true;
    }
    if (command == QLatin1String("plug")) {
        FController.Plug();
        return true;
    }
    if (command == QLatin1String("wait")) {
        if (!need(1) || !number(arg(1), v))
            return false;
        // Holding stops RunQueued after this command; the timer resumes the queue, and a negative
        // delay counts as zero.
        FHeld = true;
        QTimer::singleShot(std::max(v, 0), this, &TSimScript::Resume);
        return true;
    }
    if (command == QLatin1String("drain")) {
        // With no events pending, drain does not hold at all; otherwise StackEmpty resumes the
        // queue.
        if (FController.PendingEvents() > 0)
            FHeld = FWaitDrain = true;
        return true;
    }
    if (command == QLatin1String("burst")) {
        if (!need(1) || !number(arg(1), v))
            return false;
        if (v < 1 || v > MaxBurst) {
            error = QStringLiteral("a burst has 1 to %1 events").arg(MaxBurst);
            return false;
        }
        // Without a node, the burst goes to the first node on the bus.
        if (w.size() > 2) {
            if (!node(arg(2), n))
                return false;
        } else if (FController.Tables.Nodes.empty()) {
            error = QStringLiteral("there is no node on the bus");
            return false;
        } else {
            n = FController.Tables.Nodes.front().Address;
        }
        // Event times a number of seconds apart, as people passing one door: from now on.
        int step = 0;
        // Without a spacing, step stays 0, so event times are 0 seconds apart.
        if (w.size() > 3 && !number(arg(3), step))
            return false;
        return FController.Burst(v, n, step, error);
    }
    if (command == QLatin1String("dump")) {
        const QString what = arg(1).toLower();
        const int year = FController.Now().date().year();
        // Each table ends with an end line, so a reader of standard output knows where it stops.
        if (what == QLatin1String("cards"))
            Print(FController.Tables.DumpCards(year) << QStringLiteral("end cards"));
        else if (what == QLatin1String("rules"))
            Print(FController.Tables.DumpRules() << QStringLiteral("end rules"));
        else if (what == QLatin1String("nodes"))
            Print(FController.Tables.DumpNodes() << QStringLiteral("end nodes"));
        else if (what == QLatin1String("state"))
            Print(FController.DumpState() << QStringLiteral("end state"));
        else {
            error = QStringLiteral("dump needs cards, rules, nodes or state");
            return false;
        }
        return true;
    }
    if (command == QLatin1String("echo")) {
        // mid(4) drops the command word; the text keeps its own case and inner spacing.
        Print({trimmed.mid(4).trimmed()});
        return true;
    }
    if (command == QLatin1String("help")) {
        Print({Help()});
        return true;
    }
    if (command == QLatin1String("quit")) {
        emit QuitRequested();
        return true;
    }
    // The message quotes the command as it was typed, not lower-cased.
    error = QStringLiteral("unknown command \"%1\" (try help)").arg(w[0]);
    return false;
}
