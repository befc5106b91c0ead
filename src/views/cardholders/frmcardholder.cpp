/*
 * Adds or edits one card holder. A new editor waits for a card: a 50 ms timer polls the packet
 * dispatcher, whose LastPresentedCard and CardStatusReply fields it shares with the link, shows
 * the card, asks the controller about it and records the reply; LoadCardHolder instead fills the
 * form from the store and feeds the stored number into the same path. OK builds a TCardHolderSave
 * from the form, checks it in MaySave, saves it through the card holders' store, reloads the
 * owning list and closes. The credits tab sends packets through the link and receives the balance
 * as a view message; the print button draws the form on a page.
 */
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
#include "events/packetdispatcher.h"
#include "link/zepconnector.h"
#include "link/zepnode.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/viewmessageevent.h"
#include "ui/windowplacement.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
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
    // A card presented before the editor opened is dropped, so the timer shows only cards
    // presented from now on.
    if (TPacketDispatcher* dispatcher = FWorkstation.Dispatcher())
        dispatcher->LastPresentedCard.clear();
    ui->dtpValidTill->setDate(QDate::currentDate().addDays(1));
    ui->dtpValidTill->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));

    // Saving needs a department: without any, the card holder belongs to none (DepID 0).
    FDepartments = FWorkstation.Store().Departments().List();
    // The placeholder carries DepID 0, so BuildCardHolder saves no department when none exist.
    if (FDepartments.isEmpty())
        ui->cboDepartment->addItem(Tr("(none)"), 0);
    for (const TDepartment& department : FDepartments)
        ui->cboDepartment->addItem(department.DepName, department.DepID);
    ui->cboDepartment->setCurrentIndex(0);
    if (const TZEPServer* server = FWorkstation.ZEPServer())
        for (const TAccessGroup& group : server->AccessGroups)
            ui->cboAG->addItem(group.AGName);
    // With no access groups the index is -1, which BuildCardHolder turns into AGID 0.
    ui->cboAG->setCurrentIndex(ui->cboAG->count() > 0 ? 0 : -1);

    // FLocalNodes and the rows of lstLocalNodes are filled together, so index i names the same
    // node in both; LoadCardHolder and BuildSave rely on that. Only nodes with bit 0x08 of option
    // 3 are listed.
    for (TZEPNode& node : FWorkstation.NodeList()) {
        if (!(node.Option(3) & 0x08))
            continue;
        FLocalNodes.push_back({&node, false});
        auto* item = new QListWidgetItem(node.NodeName, ui->lstLocalNodes);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }

    // Credits stay unavailable while adding; LoadCardHolder enables the tab for an existing
    // holder.
    ui->PageControl->setTabEnabled(ui->PageControl->indexOf(ui->tabCredits), false);
    // The validators keep typing within 0 to 655 and 0 to 99; cmdCreditsSetClick still checks the
    // total, since 655,99 passes both.
    ui->txtCreditsNewLeft->setValidator(new QIntValidator(0, 655, this));
    ui->txtCreditsNewRight->setValidator(new QIntValidator(0, 99, this));

    FTimer->setInterval(TimerInterval);
    connect(FTimer, &QTimer::timeout, this, &TfrmCardHolder::TimerTimer);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmCardHolder::cmdOKClick);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cmdCustomNumberCheck, &QPushButton::clicked, this, &TfrmCardHolder::cmdCustomNumberCheckClick);
    connect(ui->chkLimited, &QCheckBox::toggled, ui->dtpValidTill, &QWidget::setEnabled);
    connect(ui->cmdLoadImage, &QPushButton::clicked, this, &TfrmCardHolder::cmdLoadImageClick);
    // FImageAction 2 makes BuildSave remove the stored photograph.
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
    // The manual card number entry is hidden because an existing holder's number comes from the
    // store.
    ui->lblCustomCardNumber->hide();
    ui->txtCustomCardNumber->hide();
    ui->cmdCustomNumberCheck->hide();
    TCardHolderStore& store = FWorkstation.Store().CardHolders();
    TCardHolder holder;
    // A card not found leaves the form as a new, empty editor and reports false.
    if (!store.Find(card, holder))
        return false;
    FEditing = true;
    FOriginalNumber = holder.CardNumber;
    ui->PageControl->setTabEnabled(ui->PageControl->indexOf(ui->tabCredits), true);

    ui->txtCardHolder->setText(holder.CardHolder);
    const int depIndex = ui->cboDepartment->findData(holder.DepID);
    if (depIndex >= 0)
        ui->cboDepartment->setCurrentIndex(depIndex);
    // AGID is 1-based, so AGID 3 selects row 2; an AGID outside the list leaves no selection.
    ui->cboAG->setCurrentIndex(holder.AGID >= 1 && holder.AGID <= ui->cboAG->count() ? holder.AGID - 1 : -1);
    const QDateTime& inactive = holder.CardInactive;
    // An invalid date or one not later than the comparison date means the card has no end date,
    // and the date box stays disabled.
    const bool limited = inactive.isValid() && inactive.date() > QDate(1899, 12, 30);
    ui->chkLimited->setChecked(limited);
    ui->dtpValidTill->setEnabled(limited);
    if (limited)
        ui->dtpValidTill->setDate(inactive.date());
    QLineEdit* customs[8] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4,
                             ui->txtCustom5, ui->txtCustom6, ui->txtCustom7, ui->txtCustom8};
    for (int n = 0; n < 8; ++n)
        customs[n]->setText(holder.CardCustom[n]);

    // The timer asks the controller about this card.
    if (TPacketDispatcher* dispatcher = FWorkstation.Dispatcher())
        dispatcher->LastPresentedCard = FOriginalNumber;

    for (const QString& nodeNumber : store.LocalNodes(card)) {
        for (int i = 0; i < FLocalNodes.size(); ++i) {
            // Node numbers are matched without regard to case; each match checks the row and
            // records that the node was already set, which BuildSave reports as the old state.
            if (FLocalNodes[i].Node->NodeNumber.compare(nodeNumber, Qt::CaseInsensitive) == 0) {
                FLocalNodes[i].LocalNodeFlag = true;
                ui->lstLocalNodes->item(i)->setCheckState(Qt::Checked);
            }
        }
    }

    // The store is asked only for a well-formed card number; without a loadable file the picture
    // box keeps what it had.
    const QString imageFile = IsCardNumber(FOriginalNumber) ? store.FindPhotograph(FOriginalNumber) : QString();
    QImage picture;
    if (!imageFile.isEmpty() && picture.load(imageFile))
        ui->imgUser->setPixmap(QPixmap::fromImage(picture.scaled(ui->imgUser->minimumSize(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation)));
    return true;
}

void TfrmCardHolder::TimerTimer()
{
    // The timer is stopped for the work and restarted only while the editor is visible; showEvent
    // starts it again after a hide.
    FTimer->stop();
    if (TPacketDispatcher* dispatcher = FWorkstation.Dispatcher()) {
        if (!dispatcher->LastPresentedCard.isEmpty()) {
            const QString card = dispatcher->LastPresentedCard;
            ui->lblCardNumberVal->setText(card);
            FCardShown = true;
            FCardStatus = 0;
            ui->lblCardStatusVal->setText(Tr("Checking status..."));
            // Both fields are cleared before the request, so a reply already waiting for an
            // earlier card is not taken for this one.
            dispatcher->LastPresentedCard.clear();
            dispatcher->CardStatusReply = 0;
            SendCardStatusRequest(FWorkstation, card);
        }
        if (dispatcher->CardStatusReply != 0) {
            const int reply = dispatcher->CardStatusReply;
            dispatcher->CardStatusReply = 0;
            FCardStatus = reply;
            // Reply 1 shows the card as already in the database, 2 as OK, any other non-zero value
            // as "?". Only 2 lets MaySave accept a new or changed card.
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
    // An unreadable file leaves the previous picture and FImageAction unchanged.
    if (picture.isNull())
        return; // not a picture: ignored
    FPicture = picture;
    FPictureFile.clear();
    // The original JPEG bytes are kept so BuildSave stores them untouched; for other formats
    // FPictureFile stays empty and BuildSave encodes FPicture.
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
    // For 12 and 34, amount is 1234, sent as the bytes 0x04 and 0xD2. 655 and 35 give 0xFFFF, the
    // largest accepted; 655 and 36 give 65536 and are refused. An empty box fails toInt.
    const int amount = left * 100 + right;
    // The amount travels in 16 bits: anything else would arrive as another amount.
    if (!leftOk || !rightOk || left < 0 || right < 0 || right > 99 || amount > 0xFFFF) {
        ShowWarning(this, Tr("Credits must be an amount from 0,00 to 655,35"));
        return;
    }
    if (TZEPConnector* link = FWorkstation.Link())
        link->SendPacket({0x52, uint8_t(amount >> 8), uint8_t(amount & 0xFF), 0});
    // The balance is asked for again at once, so the label shows what the controller now holds.
    SendCreditRequest();
}

bool TfrmCardHolder::event(QEvent* event)
{
    if (TViewMessageEvent::Is(event)) {
        const auto* message = static_cast<TViewMessageEvent*>(event);
        if (message->Data.Id == TViewMessage::CreditBalance)
            ui->lblCreditsCurrentVal->setText(QLocale().toCurrencyString(message->Data.Value / 100.0));
        // Every view message is consumed, including those that are not a credit balance.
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
    // While cmdOKClick is saving, closing is refused so the editor is not destroyed under the
    // running save.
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
    // The number is taken from the label, which shows a card only once FCardShown is set; text is
    // cut to the stored lengths, 8 and 50.
    holder.CardNumber = ui->lblCardNumberVal->text().left(8);
    holder.CardHolder = ui->txtCardHolder->text().left(50);
    holder.DepID = ui->cboDepartment->currentData().toInt();
    // Row index plus one: no selection (-1) gives AGID 0.
    holder.AGID = ui->cboAG->currentIndex() + 1;
    const QLineEdit* customs[8] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4,
                                   ui->txtCustom5, ui->txtCustom6, ui->txtCustom7, ui->txtCustom8};
    for (int n = 0; n < 8; ++n)
        holder.CardCustom[n] = customs[n]->text().left(50);
    // Without the limit CardInactive stays a default, invalid date.
    if (ui->chkLimited->isChecked())
        holder.CardInactive = QDateTime(ui->dtpValidTill->date(), QTime(0, 0));
    return holder;
}

TCardHolderSave TfrmCardHolder::BuildSave() const
{
    TCardHolderSave save;
    save.Holder = BuildCardHolder();
    save.OriginalNumber = FEditing ? FOriginalNumber : QString();
    for (int i = 0; i < FLocalNodes.size(); ++i)
        save.LocalNodes.push_back({FLocalNodes[i].Node->NodeNumber, FEditing && FLocalNodes[i].LocalNodeFlag,
                                   ui->lstLocalNodes->item(i)->checkState() == Qt::Checked});
    // Only the controller's reply 2 marks the card as free.
    save.CardFree = FCardStatus == 2;
    // FImageAction 0 leaves the photograph unchanged.
    if (FImageAction == 2) {
        save.Photograph = TPhotographChange::Remove;
    } else if (FImageAction == 1) {
        // A JPEG is kept as it was loaded; any other picture is stored as a JPEG, the format the
        // photograph file has.
        save.Photograph = TPhotographChange::Replace;
        save.PhotographJpeg = FPictureFile;
        if (save.PhotographJpeg.isEmpty() && !FPicture.isNull()) {
            QBuffer buffer(&save.PhotographJpeg);
            buffer.open(QIODevice::WriteOnly);
            FPicture.save(&buffer, "JPG", 90);
        }
    }
    return save;
}

bool TfrmCardHolder::MaySave(const TCardHolder& holder)
{
    // A new holder, or an existing one now showing a different number, needs a checked card;
    // "0000abcd" while editing "0000ABCD" counts as the same card.
    const bool otherCard = !FEditing || holder.CardNumber.compare(FOriginalNumber, Qt::CaseInsensitive) != 0;
    if (otherCard && FCardStatus != 2) {
        ShowWarning(this, Tr("Supply a valid card first"));
        return false;
    }
    // Refusing the replacement leaves everything as it was: the number is not changed in the
    // database while the old card stays valid in the controller.
    return !FEditing || !otherCard
        || AskYesNo(this, Tr("Are you sure you want to replace the card? Old card will be deleted and replaced with the current one!"));
}

void TfrmCardHolder::cmdOKClick()
{
    // Nothing happens until a card has been shown.
    if (!FCardShown || FSaving) // still "Waiting for card"
        return;
    // Sending pauses while events keep being handled: no second OK and no Cancel meanwhile.
    FSaving = true;
    ui->cmdOK->setEnabled(false);
    ui->cmdCancel->setEnabled(false);
    const TCardHolderSave save = BuildSave();
    // The store commits first and tells the controller afterwards; a save the database did not
    // take is shown, and the editor stays.
    const bool saved = MaySave(save.Holder)
        && ShowSaveResult(this, FWorkstation.Store().CardHolders().Save(save),
                          FEditing ? Tr("The card holder was not saved.") : Tr("Got an error while adding the card to the database!"));
    // The flag and buttons are reset before closing, so a failed save leaves a usable editor.
    FSaving = false;
    ui->cmdOK->setEnabled(true);
    ui->cmdCancel->setEnabled(true);
    if (saved)
        ReloadOwnerAndClose();
}

void TfrmCardHolder::ReloadOwnerAndClose()
{
    // The owning list, if any, is reloaded first so it shows the saved holder once the editor is
    // gone.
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
    // PrintCard sets these again because it lays the page out from whatever the printer holds
    // after the dialog.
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
    // The offsets are the unprintable margins; adding them twice measures the whole sheet. E.g.
    // page width 4800 and offset 150 give cmX = 5100 / 21.0 ≈ 242.9 device pixels.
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
    // The header is right-aligned so it ends 1.5 units of cmX left of the printable area's right
    // edge, 0.5 units of cmY below its top.
    painter.drawText(px(page.width() - 1.5 * cmX) - headerMetrics.horizontalAdvance(header),
                     px(0.5 * cmY) + headerMetrics.ascent(), header);

    QFont body(QStringLiteral("Tahoma"), 10);
    painter.setFont(body);
    const QFontMetrics metrics(body, &printer);
    const int lineHeight = metrics.boundingRect(QStringLiteral("dummy")).height();
    int top0 = px(2.5 * cmY);
    const int left0 = px(1.5 * cmX);

    // printimage.bmp is used when present, else printdefault.bmp; with neither, the text starts at
    // top0 directly.
    QString pictureFile = ProgramFile(QStringLiteral("printimage.bmp"));
    if (!QFile::exists(pictureFile))
        pictureFile = ProgramFile(QStringLiteral("printdefault.bmp"));
    QImage picture;
    if (QFile::exists(pictureFile) && picture.load(pictureFile) && !picture.isNull()) {
        const int screenDpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
        // The picture is enlarged by whole steps of printer dots per screen dot: 600 / 96 gives 6
        // by integer division, and never less than 1.
        const int factor = std::max(1, printer.resolution() / screenDpi);
        const QRect target(left0, top0, picture.width() * factor, picture.height() * factor);
        painter.drawImage(target, picture);
        top0 += target.height();
    }

    const int labelLeft = left0 + px(0.1 * cmX);
    // Values start after the width of the card holder label plus 390 device pixels, the fixed gap
    // that setResolution(600) is chosen for.
    const int valueLeft = labelLeft + metrics.horizontalAdvance(ui->lblCardHolder->text()) + 390;
    auto line = [&](int n, const QString& label, const QString& value) {
        // n counts text lines from top0, which the picture has already pushed down.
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
    // Only the first four free fields are printed, followed by empty lines for a date and a
    // signature.
    for (int n = 0; n < 4; ++n)
        line(c + n, labels[n]->text(), values[n]->text());
    line(c + 9, Tr("Date:"), QString());
    line(c + 13, Tr("Signature:"), QString());
    painter.end();
}
