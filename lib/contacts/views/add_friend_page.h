#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace quillo {

class MyQrCard;
class MyQrCardViewModel;
class TabBadge;

// One row of the add-friend page's entries card: the icon tile, the title in
// bold, the subtitle (two lines at most), an optional badge and the chevron.
class AddFriendEntryRow : public QAbstractButton {
    Q_OBJECT
public:
    AddFriendEntryRow(const char* iconStem, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);
    // Shown from 1.
    void setBadge(int count);
    TabBadge* badge() const { return badge_; }
    QString subtitle() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const char* iconStem_;
    QString subtitle_;
    TabBadge* badge_;
};

// What the page opens; empty builders make the app's own screens.
struct AddFriendPageServices {
    std::shared_ptr<MyQrCardViewModel> card;  // the locator's when null
    std::function<QWidget*()> friendRequests;
    std::function<QWidget*()> findUser;
    std::function<QWidget*()> qrScan;
};

// "/add-friend": the entries card (friend requests with the number waiting,
// find by phone number or account, scan a QR code; each pushes its screen
// as a plain page), then "MY QR CODE" and the signed-in user's card. The
// card's view model loads once, when the page starts; coming back from a
// pushed screen reloads nothing.
class AddFriendPage : public QWidget {
    Q_OBJECT
public:
    explicit AddFriendPage(AddFriendPageServices services = {}, QWidget* parent = nullptr);
    ~AddFriendPage() override;

    MyQrCardViewModel& cardViewModel() const { return *services_.card; }
    QAbstractButton* backButton() const { return back_; }
    AddFriendEntryRow* requestsRow() const { return requests_; }
    AddFriendEntryRow* findUserRow() const { return findUser_; }
    AddFriendEntryRow* scanRow() const { return scan_; }
    MyQrCard* card() const { return card_; }

private:
    void open(const std::function<QWidget*()>& builder);
    void rebuild();
    void retranslate();
    void restyle();

    AddFriendPageServices services_;
    QAbstractButton* back_;
    QLabel* title_;
    AddFriendEntryRow* requests_;
    AddFriendEntryRow* findUser_;
    AddFriendEntryRow* scan_;
    QLabel* sectionLabel_;
    MyQrCard* card_;
};

}  // namespace quillo
