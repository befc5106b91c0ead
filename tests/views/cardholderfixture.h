#pragma once
// A logged-in workstation on a real database (embedded file or private MariaDB) whose controller
// link is a real TCP connection to a controller stand-in in the test: it records every packet it
// receives with the moment, answers card-status requests, and presents cards at its enrolment
// reader on request.
#include "loginfixture.h"
#include "support/teststation.h"

#include "db/mymysql.h"
#include "events/packetdispatcher.h"
#include "link/zepconnector.h"
#include "link/zeppacket.h"
#include "views/cardholders/cardholderviews.h"
#include "views/cardholders/frmcardholder.h"
#include "views/cardholders/frmcardholders.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool Eventually(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

class TTestController : public QObject {
public:
    TTestController()
    {
        Clock.start();
        Server.listen(QHostAddress::LocalHost);
        QObject::connect(&Server, &QTcpServer::newConnection, this, [this] {
            Peer = Server.nextPendingConnection();
            QObject::connect(Peer, &QTcpSocket::readyRead, this, [this] { Read(); });
        });
    }
    quint16 Port() const { return Server.serverPort(); }

    void Send(const TZEPPacket& packet)
    {
        if (Peer) {
            Peer->write(packet.ToByteArray());
            Peer->flush();
        }
    }
    // The enrolment reader reports a card (uppercase or lowercase digits alike).
    void Present(const QString& card)
    {
        const QByteArray bytes = QByteArray::fromHex(card.toLatin1());
        Send({0x42, uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])});
    }
    // Goes away for good: the workstation's link is disconnected.
    void Vanish()
    {
        Server.close();
        if (Peer)
            Peer->disconnectFromHost();
    }

    // Received packets of one type as lowercase hexadecimal ("49 0a 1b 2c 3d 00 00 00").
    QStringList Packets(uint8_t type) const
    {
        QStringList out;
        for (const TZEPPacket& p : Received)
            if (p.Type() == type)
                out << QString::fromLatin1(p.ToByteArray().toHex(' '));
        return out;
    }
    // Moment (ms) of the first received packet of a type, or -1.
    qint64 MomentOf(uint8_t type, int nth = 0) const
    {
        for (size_t i = 0; i < Received.size(); ++i)
            if (Received[i].Type() == type && nth-- == 0)
                return Moments[i];
        return -1;
    }
    // The types of the received packets among the given ones, in arrival order ("5b 52 5b").
    QString Sequence(std::initializer_list<uint8_t> types) const
    {
        QStringList out;
        for (const TZEPPacket& p : Received)
            if (std::find(types.begin(), types.end(), p.Type()) != types.end())
                out << QString::number(p.Type(), 16);
        return out.join(' ');
    }
    void Clear()
    {
        Received.clear();
        Moments.clear();
    }

    QMap<QString, uint8_t> Known;  // card (uppercase) -> reply status; others are free (2)
    bool AnswerStatus = true;
    std::vector<TZEPPacket> Received;
    std::vector<qint64> Moments;

private:
    void Read()
    {
        In += Peer->readAll();
        while (In.size() >= 8) {
            const TZEPPacket p = TZEPPacket::FromBytes(In.constData(), 8);
            In.remove(0, 8);
            Received.push_back(p);
            Moments.push_back(Clock.elapsed());
            if (p.Type() == 0x48 && AnswerStatus) {
                const QString card = QString::fromLatin1(p.ToByteArray().mid(1, 4).toHex()).toUpper();
                Send({0x48, Known.value(card, 2)});
            }
        }
    }

    QTcpServer Server;
    QTcpSocket* Peer = nullptr;
    QByteArray In;
    QElapsedTimer Clock;
};

class CardHolderTest : public LoginTest {
protected:
    // Logs in on the chosen engine with the controller stand-in as link; waits for the link.
    // port: the controller to connect to instead of the stand-in.
    std::unique_ptr<TTestStation> Start(bool mysql = false, quint16 port = 0)
    {
        if (mysql) {
            TMariaDBServer& server = TMariaDBServer::Instance();
            if (!server.IsRunning()) {
                ADD_FAILURE() << server.Error().toStdString();
                return nullptr;
            }
            MySQLDatabase = server.CreateDatabase();
            WriteProfile("main.ini", "Main office", "mysql", MySQLDatabase, "127.0.0.1", server.Port(),
                         TMariaDBServer::User(), TMariaDBServer::Password());
        }
        Mysql = mysql;
        LinkMainProfileTo(port ? port : Controller.Port());
        // The test's own connector comes first: on MySQL it is the one that creates the schema.
        Db(mysql);
        for (const QString& sql : Setup)
            Db(mysql).ExecuteAny(sql);
        auto w = std::make_unique<TTestStation>();
        EXPECT_TRUE(w->Start(0, "admin", "admin"));
        w->show();
        EXPECT_TRUE(Eventually([&] { return w->Workstation().Link() && w->Workstation().Link()->IsConnected(); }));
        if (!port)
            Eventually([&] { return !Controller.Packets(0x6C).isEmpty(); });
        Controller.Clear();
        Dialogs.Calls.clear();
        return w;
    }

    // The one profile left ("Main office") links to the controller at the port over TCP.
    void LinkMainProfileTo(quint16 port)
    {
        QFile::remove(Home.File("profiles/second.ini"));
        TZEPProfile profile(Home.File("profiles/main.ini"));
        EXPECT_TRUE(profile.LoadProfile());
        profile.LinkType = "tcp";
        profile.LinkHost = "127.0.0.1";
        profile.LinkPort = port;
        EXPECT_TRUE(profile.SaveProfile(profile.FilePath, nullptr));
    }

    // A connector of its own to the test's database (the program's stays untouched).
    TMyDBConnector& Db(bool mysql)
    {
        if (!Own) {
            if (mysql)
                Own = std::make_unique<TMyMySQL>(TMariaDBServer::Instance().Settings(MySQLDatabase));
            else
                Own = std::make_unique<TMyMSAccess>("data/main.accdb");
            EXPECT_TRUE(Own->Connect()) << Own->GetLastError().toStdString();
            QString error;
            if (mysql) {
                EXPECT_TRUE(CreateSchema(*Own, error)) << error.toStdString();
            }
        }
        return *Own;
    }
    TMyDBConnector& Db() { return Db(Mysql); }

    // One column of every matching row, in order.
    QStringList Column(const QString& sql)
    {
        std::unique_ptr<TMyQuery> q;
        QStringList out;
        if (!Db().Query(sql, q)) {
            ADD_FAILURE() << Db().GetLastError().toStdString();
            return out;
        }
        for (q->First(); !q->Eof(); q->Next())
            out << (q->FieldIsNull(q->FieldName(0)) ? QStringLiteral("NULL") : q->FieldAsString(q->FieldName(0)));
        return out;
    }

    QString Holder(int depId, int agid, const QString& card, const QString& name, int deleted = 0,
                   const QString& custom1 = "", const QString& custom2 = "")
    {
        return QString("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardCustom1, CardCustom2, Deleted) "
                       "VALUES(\"%1\", \"%2\", %3, %4, \"%5\", \"%6\", %7)")
            .arg(card, QString(name).replace("\"", "\"\""))
            .arg(depId)
            .arg(agid)
            .arg(custom1, custom2)
            .arg(deleted);
    }
    static QString LocalNode(const QString& number, const QString& name, int option3 = 8)
    {
        return QString("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption1, NodeOption3, HardwareVersion, "
                       "SoftwareVersion) VALUES(1, \"%1\", \"%2\", 0, 1, %3, 2, 14)")
            .arg(number, name)
            .arg(option3);
    }

    template <class T>
    static T* Child(QWidget* view, const char* name)
    {
        T* child = view->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The open editors, oldest first.
    static QList<TfrmCardHolder*> Editors(TTestStation& w)
    {
        QList<TfrmCardHolder*> list;
        for (QMdiSubWindow* sub : w.ChildViews())
            if (auto* editor = qobject_cast<TfrmCardHolder*>(sub->widget()))
                list << editor;
        return list;
    }
    static QString StatusOf(TfrmCardHolder* editor) { return Child<QLabel>(editor, "lblCardStatusVal")->text(); }
    static void Click(QWidget* view, const char* name) { Child<QAbstractButton>(view, name)->click(); }
    QStringList DialogTexts() const
    {
        QStringList out;
        for (const auto& call : Dialogs.Calls)
            out << call.Kind + ": " + call.Text;
        return out;
    }

    QStringList Setup; // statements run on the database before the login
    TTestController Controller;
    QString MySQLDatabase;
    bool Mysql = false;
    std::unique_ptr<TMyDBConnector> Own;
};
