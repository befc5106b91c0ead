#include "cardholderviews.h"

#include "frmcardholder.h"
#include "frmcardholders.h"

#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "db/audittrail.h"
#include "db/mydbconnector.h"
#include "link/linkinput.h"
#include "link/zepconnector.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"
#include "ui/windowplacement.h"
#include "views/monitor/frmmutations.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>

void InstallCardHolderViews(TWorkstation& workstation, TViewHost& host)
{
    host.RegisterView(QStringLiteral("cmdCardHolders"), TfrmCardHolders::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmCardHolders(workstation, host); });
    if (auto* live = qobject_cast<TfrmMutations*>(host.FindView(TfrmMutations::staticMetaObject, false)))
        live->OpenCardHolder = [&workstation, &host](const QString& card) { OpenCardHolder(workstation, host, card); };
}

void OpenCardHolder(TWorkstation& workstation, TViewHost& host, const QString& card)
{
    TMyDBConnector* db = workstation.DBConnector();
    if (!db)
        return;
    const QString number = db->Quote(card);
    std::unique_ptr<TMyQuery> query;
    const bool known = db->Query(QStringLiteral("SELECT CardHolder FROM CardHolders WHERE (CardNumber = %1) AND (NOT Deleted)")
                                     .arg(number),
                                 query)
        && query->RecordCount() == 1;
    db->FreeQuery(query);
    if (!known) {
        // Only a real card number can be added (a fire message in the live list has none).
        if (!IsCardNumber(card))
            return;
        if (!AskYesNo(host.DialogParent(), Tr("Card not found in local database, would you like to add this card?")))
            return;
        TAuditTrail audit(db, AuditOperator(workstation));
        WatchCardHolders(audit, db, {card});
        audit.Begin();
        // A deleted row of the number would otherwise stand beside the new one.
        db->ExecuteAny(DeleteFrom(db, QStringLiteral("CardHolders")) + QStringLiteral(" WHERE CardNumber = ") + number);
        const bool added =
            db->Execute(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, AGID) VALUES(%1, %1, 1)").arg(number));
        audit.Commit();
        if (!added)
            return;
    }
    auto* editor = new TfrmCardHolder(workstation, host);
    QPointer<TfrmCardHolder> alive(editor);
    editor->setEnabled(false);
    host.AddChildView(editor);
    Delay(200);
    if (!alive) // closed while waiting
        return;
    editor->LoadCardHolder(card);
    editor->setEnabled(true);
}

QString AccessGroupName(const TZEPServer* server, int agid)
{
    if (server && agid >= 1 && agid <= server->AccessGroups.size())
        return server->AccessGroups.at(agid - 1).AGName;
    return QString::number(agid);
}

QString CustomFieldCaption(int n)
{
    return TIniFile(ProgramSettingsFile())
        .ReadString(QStringLiteral("settings"), QStringLiteral("custom%1").arg(n), QStringLiteral("Custom %1").arg(n));
}

bool IsCardNumber(const QString& text)
{
    if (text.size() != 8)
        return false;
    for (const QChar c : text)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g'))
            return false;
    return true;
}

bool SendCardStatusRequest(TWorkstation& workstation, const QString& card)
{
    TZEPConnector* link = workstation.Link();
    std::array<uint8_t, 4> bytes{};
    QString error;
    if (!link || !link->IsConnected() || !IsCardNumber(card) || !CardNumberToBytes(card, bytes, error))
        return false;
    return link->SendPacket({0x48, bytes[0], bytes[1], bytes[2], bytes[3], 0, 0, 0});
}

void WatchCardHolders(TAuditTrail& audit, TMyDBConnector* db, const QStringList& cards)
{
    if (!db)
        return;
    QStringList numbers;
    for (const QString& card : cards)
        if (!numbers.contains(db->Quote(card), Qt::CaseInsensitive))
            numbers << db->Quote(card);
    const QString in = numbers.join(QStringLiteral(", "));
    audit.Watch(QStringLiteral("Card holder"), [db, in] {
        TAuditRows rows = TAuditTrail::ReadRows(
            *db, QStringLiteral("SELECT CardNumber, CardHolder, DepID, AGID, CardCustom1, CardCustom2, CardCustom3, CardCustom4, "
                                "CardCustom5, CardCustom6, CardCustom7, CardCustom8, CardInactive, Deleted FROM CardHolders "
                                "WHERE CardNumber IN (%1)")
                         .arg(in));
        // The nodes that keep a card locally, as one field of its row.
        QMap<QString, QStringList> nodes;
        std::unique_ptr<TMyQuery> query;
        if (db->Query(QStringLiteral("SELECT CardNumber, NodeNumber FROM LocalCardHolders WHERE CardNumber IN (%1) "
                                     "ORDER BY NodeNumber").arg(in), query))
            for (query->First(); !query->Eof(); query->Next())
                nodes[query->FieldAsString(QStringLiteral("CardNumber")).toLower()] << query->FieldAsString(QStringLiteral("NodeNumber"));
        db->FreeQuery(query);
        for (auto it = rows.begin(); it != rows.end(); ++it)
            it.value().push_back({QStringLiteral("LocalNodes"), nodes.value(it.key().toLower()).join(QStringLiteral(", "))});
        return rows;
    });
}

QString AuditOperator(TWorkstation& workstation)
{
    return workstation.CurrentUser().SecUsername;
}

QString DeleteFrom(TMyDBConnector* db, const QString& table)
{
    return (db && db->GetDBType() == QLatin1String("mysql") ? QStringLiteral("DELETE FROM ") : QStringLiteral("DELETE * FROM "))
        + table;
}

QString CardHolderImageFile(TWorkstation& workstation, const QString& card)
{
    return workstation.ProfileDataFolder() + QStringLiteral("/userimages/") + card.toUpper() + QStringLiteral(".jpg");
}

namespace {
// Every file of the photograph folder named after the card, whatever its letter case.
QStringList CardHolderImageFiles(TWorkstation& workstation, const QString& card)
{
    const QFileInfo canonical(CardHolderImageFile(workstation, card));
    QStringList files;
    const QDir folder = canonical.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files))
        if (name.compare(canonical.fileName(), Qt::CaseInsensitive) == 0)
            files << folder.filePath(name);
    return files;
}
} // namespace

QString FindCardHolderImage(TWorkstation& workstation, const QString& card)
{
    const QString canonical = CardHolderImageFile(workstation, card);
    if (QFile::exists(canonical))
        return canonical;
    return CardHolderImageFiles(workstation, card).value(0);
}

void RemoveCardHolderImage(TWorkstation& workstation, const QString& card)
{
    for (const QString& file : CardHolderImageFiles(workstation, card))
        QFile::remove(file);
}

void SetHeaderFont(QLabel* header)
{
    QFont font = header->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    header->setFont(font);
}

void RestoreViewPlacementOnce(QWidget* view, const QString& name)
{
    if (view->property("zepPlaced").toBool())
        return;
    view->setProperty("zepPlaced", true);
    if (auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
        RestoreWindowPlacement(window, name);
}

void SaveViewPlacement(QWidget* view, const QString& name)
{
    if (auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
        SaveWindowPlacement(window, name);
}
