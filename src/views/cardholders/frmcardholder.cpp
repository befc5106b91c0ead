#include "frmcardholder.h"
#include "ui_frmcardholder.h"

#include "frmcardholders.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "ui/viewhost.h"
#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "db/audittrail.h"
#include "db/mydbconnector.h"
#include "events/cardholdersync.h"
#include "events/packetdispatcher.h"
#include "link/zepconnector.h"
#include "link/zepnode.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/viewmessageevent.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QIntValidator>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

namespace {
const QString FormName = QStringLiteral("frmCardHolder");
constexpr int TimerInterval = 50;
} // namespace

TfrmCardHolder::TfrmCardHolder(TWorkstation& workstation, TViewHost& host, TfrmCardHolders* owner, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmCardHolder>())
    , FWorkstation(workstation)
    , FHost(host)
    , FOwner(owner)
    , FTimer(new QTimer(this))
{
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);

    QLineEdit* customs[8] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4,
                             ui->txtCustom5, ui->txtCustom6, ui->txtCustom7, ui->txtCustom8};
    QLabel* labels[8] = {ui->lblCustom1, ui->lblCustom2, ui->lblCustom3, ui->lblCustom4,
                         ui->lblCustom5, ui->lblCustom6, ui->lblCustom7, ui->lblCustom8};
    for (int n = 1; n <= 8; ++n) {
        labels[n - 1]->setText(CustomFieldCaption(n) + QLatin1Char(':'));
        customs[n - 1]->setMaxLength(50);
    }
    ui->lblCardNumberVal->setText(Tr("Waiting for card"));
    if (TPacketDispatcher* dispatcher = FWorkstation.Dispatcher())
        dispatcher->LastPresentedCard.clear();
    ui->dtpValidTill->setDate(QDate::currentDate().addDays(1));
    ui->dtpValidTill->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));

    // Saving needs a department: without any, the card holder belongs to none (DepID 0).
    FDepartments = FWorkstation.Store().Departments().List();
    if (FDepartments.isEmpty())
        ui->cboDepartment->addItem(Tr("(none)"), 0);
    for (const TDepartment& department : FDepartments)
        ui->cboDepartment->addItem(department.DepName, department.DepID);
    ui->cboDepartment->setCurrentIndex(0);
    if (const TZEPServer* server = FWorkstation.ZEPServer())
        for (const TAccessGroup& group : server->AccessGroups)
            ui->cboAG->addItem(group.AGName);
    ui->cboAG->setCurrentIndex(ui->cboAG->count() > 0 ? 0 : -1);

    for (TZEPNode& node : FWorkstation.NodeList()) {
        if (!(node.Option(3) & 0x08))
            continue;
        FLocalNodes.push_back({&node, false});
        auto* item = new QListWidgetItem(node.NodeName, ui->lstLocalNodes);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }

    ui->PageControl->setTabEnabled(ui->PageControl->indexOf(ui->tabCredits), false);
    ui->txtCreditsNewLeft->setValidator(new QIntValidator(0, 655, this));
    ui->txtCreditsNewRight->setValidator(new QIntValidator(0, 99, this));

    FTimer->setInterval(TimerInterval);
    connect(FTimer, &QTimer::timeout, this, &TfrmCardHolder::TimerTimer);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmCardHolder::cmdOKClick);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cmdCustomNumberCheck, &QPushButton::clicked, this, &TfrmCardHolder::cmdCustomNumberCheckClick);
    connect(ui->chkLimited, &QCheckBox::toggled, ui->dtpValidTill, &QWidget::setEnabled);
    connect(ui->cmdLoadImage, &QPushButton::clicked, this, &TfrmCardHolder::cmdLoadImageClick);
    connect(ui->cmdLoadDefault, &QPushButton::clicked, this, [this] { FImageAction = 2; });
    connect(ui->cmdCreditsCheck, &QPushButton::clicked, this, &TfrmCardHolder::SendCreditRequest);
    connect(ui->cmdCreditsSet, &QPushButton::clicked, this, &TfrmCardHolder::cmdCreditsSetClick);
    connect(ui->cmdPrintList, &QToolButton::clicked, this, &TfrmCardHolder::cmdPrintListClick);
    connect(ui->PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (ui->PageControl->widget(index) == ui->tabCredits)
            SendCreditRequest();
    });
}

TfrmCardHolder::~TfrmCardHolder() = default;

bool TfrmCardHolder::LoadCardHolder(const QString& card)
{
    ui->lblCustomCardNumber->hide();
    ui->txtCustomCardNumber->hide();
    ui->cmdCustomNumberCheck->hide();
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return false;
    std::unique_ptr<TMyQuery> query;
    if (!db->Query(QStringLiteral("SELECT CardNumber, DepID, AGID, CardHolder, CardCustom1, CardCustom2, CardCustom3, "
                                  "CardCustom4, CardCustom5, CardCustom6, CardCustom7, CardCustom8, CardInactive FROM "
                                  "CardHolders WHERE (CardNumber = %1) AND (NOT Deleted)")
                       .arg(db->Quote(card)),
                   query)
        || query->RecordCount() != 1) {
        db->FreeQuery(query);
        return false;
    }
    FEditing = true;
    FOriginalNumber = query->FieldAsString(QStringLiteral("CardNumber")).left(8);
    ui->PageControl->setTabEnabled(ui->PageControl->indexOf(ui->tabCredits), true);

    ui->txtCardHolder->setText(query->FieldAsString(QStringLiteral("CardHolder")).left(50));
    const int depId = query->FieldAsInteger(QStringLiteral("DepID"));
    const int depIndex = ui->cboDepartment->findData(depId);
    if (depIndex >= 0)
        ui->cboDepartment->setCurrentIndex(depIndex);
    const int agid = query->FieldAsInteger(QStringLiteral("AGID"));
    ui->cboAG->setCurrentIndex(agid >= 1 && agid <= ui->cboAG->count() ? agid - 1 : -1);
    const QDateTime inactive = query->FieldAsDateTime(QStringLiteral("CardInactive"));
    const bool limited = inactive.isValid() && inactive.date() > QDate(1899, 12, 30);
    ui->chkLimited->setChecked(limited);
    ui->dtpValidTill->setEnabled(limited);
    if (limited)
        ui->dtpValidTill->setDate(inactive.date());
    QLineEdit* customs[8] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4,
                             ui->txtCustom5, ui->txtCustom6, ui->txtCustom7, ui->txtCustom8};
    for (int n = 1; n <= 8; ++n)
        customs[n - 1]->setText(query->FieldAsString(QStringLiteral("CardCustom%1").arg(n)).left(50));
    db->FreeQuery(query);

    // The timer asks the controller about this card.
    if (TPacketDispatcher* dispatcher = FWorkstation.Dispatcher())
        dispatcher->LastPresentedCard = FOriginalNumber;

    if (db->Query(QStringLiteral("SELECT NodeNumber FROM LocalCardHolders WHERE CardNumber = %1").arg(db->Quote(card)), query)) {
        for (query->First(); !query->Eof(); query->Next()) {
            const QString nodeNumber = query->FieldAsString(QStringLiteral("NodeNumber"));
            for (int i = 0; i < FLocalNodes.size(); ++i) {
                if (FLocalNodes[i].Node->NodeNumber.compare(nodeNumber, Qt::CaseInsensitive) == 0) {
                    FLocalNodes[i].LocalNodeFlag = true;
                    ui->lstLocalNodes->item(i)->setCheckState(Qt::Checked);
                }
            }
        }
    }
    db->FreeQuery(query);

    const QString imageFile = IsCardNumber(FOriginalNumber) ? FindCardHolderImage(FWorkstation, FOriginalNumber) : QString();
    QImage picture;
    if (!imageFile.isEmpty() && picture.load(imageFile))
        ui->imgUser->setPixmap(QPixmap::fromImage(picture.scaled(ui->imgUser->minimumSize(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation)));
    return true;
}

void TfrmCardHolder::TimerTimer()
{
    FTimer->stop();
    if (TPacketDispatcher* dispatcher = FWorkstation.Dispatcher()) {
        if (!dispatcher->LastPresentedCard.isEmpty()) {
            const QString card = dispatcher->LastPresentedCard;
            ui->lblCardNumberVal->setText(card);
            FCardShown = true;
            FCardStatus = 0;
            ui->lblCardStatusVal->setText(Tr("Checking status..."));
            dispatcher->LastPresentedCard.clear();
            dispatcher->CardStatusReply = 0;
            SendCardStatusRequest(FWorkstation, card);
        }
        if (dispatcher->CardStatusReply != 0) {
            const int reply = dispatcher->CardStatusReply;
            dispatcher->CardStatusReply = 0;
            FCardStatus = reply;
            ui->lblCardStatusVal->setText(reply == 1 ? Tr("Card already in database") : reply == 2 ? Tr("OK") : QStringLiteral("?"));
        }
    }
    if (isVisible())
        FTimer->start();
}

void TfrmCardHolder::cmdCustomNumberCheckClick()
{
    const QString number = ui->txtCustomCardNumber->text();
    if (!IsCardNumber(number)) {
        // A number the controller cannot be asked about is refused at once.
        ShowWarning(this, Tr("A card number consists of 8 hexadecimal digits (0-9, A-F)"));
        return;
    }
    if (TPacketDispatcher* dispatcher = FWorkstation.Dispatcher())
        dispatcher->LastPresentedCard = number;
}

void TfrmCardHolder::cmdLoadImageClick()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString file = Dialogs().OpenFileName(this, Tr("Load image..."), QString(),
                                                Tr("Pictures") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    const QByteArray format = reader.format();
    QImage picture = reader.read();
    if (picture.isNull())
        return; // not a picture: ignored
    FPicture = picture;
    FPictureFile.clear();
    if (format == "jpeg" || format == "jpg") {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            FPictureFile = in.readAll();
    }
    ui->imgUser->setPixmap(QPixmap::fromImage(
        picture.scaled(ui->imgUser->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    FImageAction = 1;
}

void TfrmCardHolder::SendCreditRequest()
{
    if (TZEPConnector* link = FWorkstation.Link())
        link->SendPacket({0x5B});
}

void TfrmCardHolder::cmdCreditsSetClick()
{
    bool leftOk = false, rightOk = false;
    const int left = ui->txtCreditsNewLeft->text().toInt(&leftOk);
    const int right = ui->txtCreditsNewRight->text().toInt(&rightOk);
    const int amount = left * 100 + right;
    // The amount travels in 16 bits: anything else would arrive as another amount.
    if (!leftOk || !rightOk || left < 0 || right < 0 || right > 99 || amount > 0xFFFF) {
        ShowWarning(this, Tr("Credits must be an amount from 0,00 to 655,35"));
        return;
    }
    if (TZEPConnector* link = FWorkstation.Link())
        link->SendPacket({0x52, uint8_t(amount >> 8), uint8_t(amount & 0xFF), 0});
    SendCreditRequest();
}

bool TfrmCardHolder::event(QEvent* event)
{
    if (TViewMessageEvent::Is(event)) {
        const auto* message = static_cast<TViewMessageEvent*>(event);
        if (message->Data.Id == TViewMessage::CreditBalance)
            ui->lblCreditsCurrentVal->setText(QLocale().toCurrencyString(message->Data.Value / 100.0));
        return true;
    }
    return QWidget::event(event);
}

void TfrmCardHolder::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
    FTimer->start();
}

void TfrmCardHolder::closeEvent(QCloseEvent* event)
{
    if (FSaving) {
        event->ignore();
        return;
    }
    FTimer->stop();
    SaveViewPlacement(this, FormName);
    event->accept();
}

TCardHolder TfrmCardHolder::BuildCardHolder() const
{
    TCardHolder holder;
    holder.CardNumber = ui->lblCardNumberVal->text().left(8);
    holder.CardHolder = ui->txtCardHolder->text().left(50);
    holder.DepID = ui->cboDepartment->currentData().toInt();
    holder.AGID = ui->cboAG->currentIndex() + 1;
    const QLineEdit* customs[8] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4,
                                   ui->txtCustom5, ui->txtCustom6, ui->txtCustom7, ui->txtCustom8};
    for (int n = 0; n < 8; ++n)
        holder.CardCustom[n] = customs[n]->text().left(50);
    if (ui->chkLimited->isChecked())
        holder.CardInactive = QDateTime(ui->dtpValidTill->date(), QTime(0, 0));
    return holder;
}

QString TfrmCardHolder::DateLiteral(const QDateTime& date) const
{
    if (!date.isValid())
        return QStringLiteral("NULL");
    const QString text = date.date().toString(QStringLiteral("yyyy-MM-dd"));
    TMyDBConnector* db = FWorkstation.DBConnector();
    return db && db->GetDBType() == QLatin1String("mysql") ? QLatin1Char('"') + text + QLatin1Char('"')
                                                           : QLatin1Char('#') + text + QLatin1Char('#');
}

void TfrmCardHolder::cmdOKClick()
{
    if (!FCardShown || FSaving) // still "Waiting for card"
        return;
    // Sending pauses while events keep being handled: no second OK and no Cancel meanwhile.
    FSaving = true;
    ui->cmdOK->setEnabled(false);
    ui->cmdCancel->setEnabled(false);
    const TCardHolder holder = BuildCardHolder();
    bool replaced = false;
    bool saved = false;
    const bool goOn = FEditing ? SaveExisting(holder, replaced, saved) : (saved = SaveNew(holder), true);
    if (goOn)
        ImageStep(holder.CardNumber, replaced);
    FSaving = false;
    ui->cmdOK->setEnabled(true);
    ui->cmdCancel->setEnabled(true);
    if (saved)
        ReloadOwnerAndClose();
}

bool TfrmCardHolder::SaveExisting(const TCardHolder& holder, bool& replaced, bool& saved)
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    TCardHolderSync* sync = FWorkstation.CardHolderSync();
    const bool statusOk = FCardStatus == 2;
    if (holder.CardNumber.compare(FOriginalNumber, Qt::CaseInsensitive) != 0) {
        if (!statusOk) {
            ShowWarning(this, Tr("Supply a valid card first"));
            return false;
        }
        // Refusing the replacement leaves everything as it was: the number is not changed in
        // the database while the old card stays valid in the controller.
        if (!AskYesNo(this, Tr("Are you sure you want to replace the card? Old card will be deleted and replaced with the current one!")))
            return false;
        replaced = true;
        FWorkstation.ActionLog().Log(QStringLiteral("Replacing card %1 -> %2").arg(FOriginalNumber, holder.CardNumber));
    }
    if (!db)
        return false;
    // The database first, in one transaction with its audit rows; the controller hears of it
    // afterwards (its sends let events be handled, which must not find the transaction open).
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    WatchCardHolders(audit, db, {FOriginalNumber, holder.CardNumber});
    audit.Begin();
    TControllerSends sends;
    if (replaced) {
        if (sync)
            sends.push_back([sync, card = FOriginalNumber] { sync->DeleteCardHolder(card, false); });
        db->ExecuteAny(DeleteFrom(db, QStringLiteral("CardHolders")) + QStringLiteral(" WHERE CardNumber = ")
                       + db->Quote(holder.CardNumber));
        // The nodes that kept the old card locally keep the new one instead.
        for (TLocalNode& local : FLocalNodes) {
            if (!local.LocalNodeFlag)
                continue;
            db->ExecuteAny(DeleteFrom(db, QStringLiteral("LocalCardHolders"))
                           + QStringLiteral(" WHERE (CardNumber = %1) AND (NodeNumber = %2)")
                                 .arg(db->Quote(FOriginalNumber), db->Quote(local.Node->NodeNumber)));
            if (sync)
                sends.push_back([sync, card = FOriginalNumber, node = local.Node->NodeNumber] {
                    sync->SendLocalCard(card, node, false);
                });
            local.LocalNodeFlag = false;
        }
    }
    UpdateLocalNodes(holder.CardNumber, false, sends);

    QString sql = QStringLiteral("UPDATE CardHolders SET CardNumber = %1, CardHolder = %2, DepID = %3, AGID = %4, ")
                      .arg(db->Quote(holder.CardNumber), db->Quote(holder.CardHolder))
                      .arg(holder.DepID)
                      .arg(holder.AGID);
    for (int n = 0; n < 8; ++n)
        sql += QStringLiteral("CardCustom%1 = %2, ").arg(n + 1).arg(db->Quote(holder.CardCustom[n]));
    sql += QStringLiteral("CardInactive = %1, CardLastEdit = NOW() WHERE CardNumber = %2")
               .arg(DateLiteral(holder.CardInactive), db->Quote(FOriginalNumber));
    const bool updated = db->Execute(sql);
    // Nothing of it is stored when the commit fails: the controller is not told, the editor stays.
    if (!audit.Commit())
        return true;
    for (const auto& send : sends)
        send();
    if (updated) {
        FWorkstation.ActionLog().Log(QStringLiteral("Updated cardholder ") + FOriginalNumber);
        if (sync)
            sync->SendCardHolder(holder, !(statusOk || replaced));
        saved = true;
    }
    return true;
}

bool TfrmCardHolder::SaveNew(const TCardHolder& holder)
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (FCardStatus != 2) {
        ShowWarning(this, Tr("Supply a valid card first"));
        return false;
    }
    if (!db)
        return false;
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    WatchCardHolders(audit, db, {holder.CardNumber});
    audit.Begin();
    const QString card = db->Quote(holder.CardNumber);
    db->ExecuteAny(DeleteFrom(db, QStringLiteral("CardHolders")) + QStringLiteral(" WHERE CardNumber = ") + card);
    db->ExecuteAny(DeleteFrom(db, QStringLiteral("LocalCardHolders")) + QStringLiteral(" WHERE CardNumber = ") + card);
    QString sql = QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardCustom1, CardCustom2, "
                                 "CardCustom3, CardCustom4, CardCustom5, CardCustom6, CardCustom7, CardCustom8, "
                                 "CardInactive, CardAdded, CardLastEdit) VALUES(%1, %2, %3, %4")
                      .arg(card, db->Quote(holder.CardHolder))
                      .arg(holder.DepID)
                      .arg(holder.AGID);
    for (int n = 0; n < 8; ++n)
        sql += QStringLiteral(", ") + db->Quote(holder.CardCustom[n]);
    sql += QStringLiteral(", %1, NOW(), NOW())").arg(DateLiteral(holder.CardInactive));
    const bool added = db->Execute(sql);
    TControllerSends sends;
    if (added)
        UpdateLocalNodes(holder.CardNumber, true, sends);
    if (!audit.Commit() || !added) {
        ShowError(this, Tr("Got an error while adding the card to the database!"));
        return false;
    }
    for (const auto& send : sends)
        send();
    FWorkstation.ActionLog().Log(QStringLiteral("Added %1 to DB").arg(holder.CardNumber));
    if (TCardHolderSync* sync = FWorkstation.CardHolderSync())
        sync->SendCardHolder(holder, false);
    return true;
}

void TfrmCardHolder::UpdateLocalNodes(const QString& card, bool onlyAdd, TControllerSends& sends)
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    TCardHolderSync* sync = FWorkstation.CardHolderSync();
    for (int i = 0; i < FLocalNodes.size(); ++i) {
        TLocalNode& local = FLocalNodes[i];
        const bool checked = ui->lstLocalNodes->item(i)->checkState() == Qt::Checked;
        const QString node = local.Node->NodeNumber;
        if (checked && (onlyAdd || !local.LocalNodeFlag)) {
            db->ExecuteAny(QStringLiteral("INSERT INTO LocalCardHolders (CardNumber, NodeNumber) VALUES (%1, %2)")
                               .arg(db->Quote(card), db->Quote(node)));
            if (sync)
                sends.push_back([sync, card, node] { sync->SendLocalCard(card, node, true); });
        } else if (!onlyAdd && !checked && local.LocalNodeFlag) {
            db->ExecuteAny(DeleteFrom(db, QStringLiteral("LocalCardHolders"))
                           + QStringLiteral(" WHERE (CardNumber = %1) AND (NodeNumber = %2)").arg(db->Quote(card), db->Quote(node)));
            if (sync)
                sends.push_back([sync, card, node] { sync->SendLocalCard(card, node, false); });
        }
    }
}

void TfrmCardHolder::ImageStep(const QString& card, bool replaced)
{
    if (FImageAction == 0)
        return;
    const QString number = replaced || !FEditing ? card : FOriginalNumber;
    if (!IsCardNumber(number))
        return; // never a path from anything but a card number
    if ((replaced || FImageAction == 2) && FEditing && IsCardNumber(FOriginalNumber))
        RemoveCardHolderImage(FWorkstation, FOriginalNumber);
    if (FImageAction != 1)
        return;
    RemoveCardHolderImage(FWorkstation, number); // the new picture under the number's one name
    const QString target = CardHolderImageFile(FWorkstation, number);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A JPEG is kept as it was loaded; any other picture is stored as a JPEG, the format the
    // photograph file has.
    if (!FPictureFile.isEmpty()) {
        QFile out(target);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(FPictureFile);
    } else if (!FPicture.isNull()) {
        FPicture.save(target, "JPG", 90);
    }
}

void TfrmCardHolder::ReloadOwnerAndClose()
{
    if (FOwner)
        FOwner->LoadCardHolders();
    if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()))
        window->close();
    else
        close();
}

void TfrmCardHolder::cmdPrintListClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // The value column lies a fixed number of device pixels right of the labels; at 600 dots per
    // inch that clears the longest label.
    printer.setResolution(600);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(Tr("Cardholder"));
    if (!Dialogs().Print(this, printer))
        return;
    PrintCard(printer);
}

void TfrmCardHolder::PrintCard(QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(Tr("Cardholder"));
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // Device pixels of one centimetre, measured over the whole sheet.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const int offsetX = page.left() - paper.left();
    const int offsetY = page.top() - paper.top();
    const double cmY = (page.height() + 2.0 * offsetY) / 28.215;
    const double cmX = (page.width() + 2.0 * offsetX) / 21.0;
    auto px = [](double value) { return int(std::lround(value)); };

    QFont headerFont(QStringLiteral("Tahoma"), 8);
    painter.setFont(headerFont);
    painter.setPen(Qt::black);
    const QString header = Tr("Date: ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ')
        + QLocale().toString(QTime::currentTime(), QLocale::LongFormat) + Tr(" Page: ") + QStringLiteral("1/1");
    QFontMetrics headerMetrics(headerFont, &printer);
    painter.drawText(px(page.width() - 1.5 * cmX) - headerMetrics.horizontalAdvance(header),
                     px(0.5 * cmY) + headerMetrics.ascent(), header);

    QFont body(QStringLiteral("Tahoma"), 10);
    painter.setFont(body);
    const QFontMetrics metrics(body, &printer);
    const int lineHeight = metrics.boundingRect(QStringLiteral("dummy")).height();
    int top0 = px(2.5 * cmY);
    const int left0 = px(1.5 * cmX);

    QString pictureFile = ProgramFile(QStringLiteral("printimage.bmp"));
    if (!QFile::exists(pictureFile))
        pictureFile = ProgramFile(QStringLiteral("printdefault.bmp"));
    QImage picture;
    if (QFile::exists(pictureFile) && picture.load(pictureFile) && !picture.isNull()) {
        const int screenDpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
        const int factor = std::max(1, printer.resolution() / screenDpi);
        const QRect target(left0, top0, picture.width() * factor, picture.height() * factor);
        painter.drawImage(target, picture);
        top0 += target.height();
    }

    const int labelLeft = left0 + px(0.1 * cmX);
    const int valueLeft = labelLeft + metrics.horizontalAdvance(ui->lblCardHolder->text()) + 390;
    auto line = [&](int n, const QString& label, const QString& value) {
        const int y = top0 + n * lineHeight + metrics.ascent();
        painter.drawText(labelLeft, y, label);
        if (!value.isEmpty())
            painter.drawText(valueLeft, y, value);
    };
    line(5, ui->lblCardHolder->text(), ui->txtCardHolder->text());
    line(6, ui->lblDepartment->text(), ui->cboDepartment->currentText());
    line(7, ui->lblAG->text(), ui->cboAG->currentText());
    line(9, ui->lblCardNumber->text(), ui->lblCardNumberVal->text());
    int c = 11;
    if (ui->chkLimited->isChecked()) {
        line(11, ui->chkLimited->text(), QLocale().toString(ui->dtpValidTill->date(), QLocale::ShortFormat));
        c = 13;
    }
    const QLabel* labels[4] = {ui->lblCustom1, ui->lblCustom2, ui->lblCustom3, ui->lblCustom4};
    const QLineEdit* values[4] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4};
    for (int n = 0; n < 4; ++n)
        line(c + n, labels[n]->text(), values[n]->text());
    line(c + 9, Tr("Date:"), QString());
    line(c + 13, Tr("Signature:"), QString());
    painter.end();
}
