#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TZEPActionLog;

// Walks through the pages that create a new connection profile together with its database:
// an Access database copied from the template (or from an existing file) into data/, or a MySQL
// server tried with a test connection. Accepted after Finish has saved the profile.
class TfrmProfileWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProfileWizard(TZEPActionLog& actionLog, QWidget* parent = nullptr);
    ~TfrmProfileWizard() override;

    // The page on show: 0 to 5, or MySQLPage for the server settings.
    int Page() const { return FPage; }
    static constexpr int MySQLPage = 6;

private:
    void ShowPage(int page);
    void cmdNextClick();
    void cmdBackClick();
    void RefreshProfileLocation();
    void BrowseExistingDatabase();
    QString ProfileKey() const;
    QString DatabaseTarget() const; // data folder + key + ".accdb"
    void Finish();

    TZEPActionLog& FActionLog;
    int FPage = 0;
    QStackedWidget* FPages;
    QPushButton* cmdBack;
    QPushButton* cmdNext;
    QRadioButton* dbTypeMSAccess;
    QRadioButton* dbTypeMySQL;
    QRadioButton* dbNew;
    QRadioButton* dbExisting;
    QLineEdit* txtExistingDB;
    QPushButton* cmdBrowseExistingDB;
    QLabel* lblDBLocation;
    QRadioButton* dbLocationDefault;
    QLineEdit* txtDBLocation;
    QLineEdit* txtDBHost;
    QSpinBox* txtDBPort;
    QLineEdit* txtDBUser;
    QLineEdit* txtDBPassword;
    QLineEdit* txtDBName;
    QRadioButton* zepconUSB;
    QRadioButton* zepconTCP;
    QLineEdit* txtLinkHost;
    QSpinBox* txtLinkPort;
    QLineEdit* txtLinkUser;
    QLineEdit* txtLinkPassword;
    QRadioButton* zeptype500;
    QLineEdit* txtProfileName;
    QLabel* lblProfileLocation;
};
