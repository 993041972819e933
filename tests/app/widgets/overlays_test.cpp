/*
 * Drives toasts, confirm and info dialogs and the bottom sheet in a real 1280 by 720 window, and
 * checks both what appears and what the caller gets back. The fixture hands widget-based
 * presenters to the toast controller and the dialog hooks, so a call such as showConfirmDialog
 * ends in child widgets of the window, which the tests look up by object name. A dialog or sheet
 * opens before anyone waits for its answer: the tests keep the returned task, drain events, act on
 * the visible widget and then run the task to read the result. Toast timing is stepped with
 * advance, so its limits are checked to the millisecond.
 */
#include "lib/app/app_appearance.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/app/widgets/toast_overlay.h"
#include "tests/app/shell_test_fixture.h"
#include "tests/support/qt_printers.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::runTask;
using testing::waitUntil;

// A main window with the root navigator in it, and the shell's overlays.
class OverlaysTest : public testing::ShellTest {
public:
    // Runs the base set-up first, then builds the widget tree from the window inwards. The final
    // show and drain let queued events run, so a test starts with a visible, laid-out window;
    // without the show, isVisible would be false for its children and both lookup helpers would
    // find nothing.
    void SetUp() override
    {
        ShellTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        // Zero margins let the router fill the window, so positions in the tests can be worked out
        // from the window size alone.
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the Qt parent and deletes the router, so this pointer dangles once the
        // window is reset.
        router = new AppRouter(window.get());
        layout->addWidget(router);
        privacyConsentNotifier().setValue(true);
        setSignedIn(true);
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        // The controller and the hooks are given the addresses of fixture members. TearDown has to
        // take both back before those members are destroyed.
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        window->show();
        drainEvents();
    }
    // Detaches the hooks and the presenter while the members they point to still exist, and drops
    // the window before the base class tears down. The controller is reset while its presenter is
    // still attached. A test may already have reset the window; a second reset of an empty
    // unique_ptr does nothing.
    void TearDown() override
    {
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        ShellTest::TearDown();
    }
    // findChildren also returns hidden children, so the filter keeps a pill that is hidden but not
    // yet deleted from being counted.
    QList<ToastPill*> visiblePills() const
    {
        QList<ToastPill*> pills;
        for (ToastPill* pill : window->findChildren<ToastPill*>()) {
            if (pill->isVisible())
                pills.append(pill);
        }
        return pills;
    }
    // Returns the first visible widget with this object name, or null if there is none. With two
    // dialogs open it could pick the wrong one, so tests finish one before they open the next. It
    // reads the window and must not be called after the window was reset.
    template <typename T> T* find(const char* name) const
    {
        for (T* widget : window->findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    WidgetToastPresenter toasts;
    WidgetDialogHooks dialogs;
};

// Follows one toast through its whole life: still there after 1999 ms, gone one millisecond later,
// with the dismiss callback run exactly once.
TEST_F(OverlaysTest, ToastPillShowsTheMessageForTwoSeconds)
{
    int dismissed = 0;
    ToastOptions options;
    options.semanticsLabel = QStringLiteral("Saved label");
    options.onDismissed = [&]() { ++dismissed; };
    ASSERT_TRUE(showToast(QStringLiteral("<b>Saved</b>"), options));
    auto pills = visiblePills();
    // Stops the test here if no pill is up, since first() must not be called on an empty list.
    ASSERT_EQ(pills.size(), 1);
    ToastPill* pill = pills.first();
    // Plain text: markup from a server message stays visible as typed.
    EXPECT_EQ(pill->textFormat(), Qt::PlainText);
    EXPECT_EQ(pill->text(), "<b>Saved</b>");
    EXPECT_EQ(pill->accessibleName(), "Saved label");
    EXPECT_LE(pill->width(), 360);
    // The pill sits in the middle of the window: 1280 / 2 = 640 and 720 / 2 = 360. The tolerance
    // of 2 takes up rounding to whole pixels.
    EXPECT_NEAR(pill->geometry().center().x(), 640, 2);
    EXPECT_NEAR(pill->geometry().center().y(), 360, 2);
    // Clicks go through to the page below when there is no tap action.
    EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    advance(1999ms);
    EXPECT_EQ(visiblePills().size(), 1);
    advance(1ms);
    EXPECT_TRUE(visiblePills().isEmpty());
    EXPECT_EQ(dismissed, 1);
}

// The second toast comes at 1000 ms and must get its own full two seconds. At 2500 ms in total the
// first toast's time is long over, yet the second is only 1500 ms old and has to stay; 500 ms
// later it goes. A timer left over from the first toast would hide it too early.
TEST_F(OverlaysTest, NewerToastReplacesTheOlderAtOnce)
{
    int firstDismissed = 0;
    ToastOptions first;
    first.onDismissed = [&]() { ++firstDismissed; };
    showToast(QStringLiteral("first"), first);
    advance(1000ms);
    showToast(QStringLiteral("second"));
    const auto pills = visiblePills();
    ASSERT_EQ(pills.size(), 1);
    EXPECT_EQ(pills.first()->text(), "second");
    EXPECT_EQ(firstDismissed, 1);
    advance(1500ms);
    EXPECT_EQ(visiblePills().size(), 1);
    advance(500ms);
    EXPECT_TRUE(visiblePills().isEmpty());
}

// In the wide window the text is long enough to reach the cap of 360. At a width of 300 the pill
// gets 300 - 32 = 268, which also shows that a toast already on screen follows a resize. For a
// width of 20 the same sum would be negative, and the limit is 0 instead.
TEST_F(OverlaysTest, ToastWidthFollowsTheWindow)
{
    const QString longText = QStringLiteral("A rather long message that needs more than one line on any narrow screen");
    showToast(longText);
    ASSERT_EQ(visiblePills().size(), 1);
    EXPECT_EQ(visiblePills().first()->width(), 360);
    window->resize(300, 600);
    drainEvents();
    EXPECT_EQ(visiblePills().first()->width(), 268);
    EXPECT_GT(visiblePills().first()->height(), 50);  // wrapped onto several lines
    EXPECT_EQ(ToastPill::maxWidthFor(20), 0);
}

// With a line height of 1.35 * 14 = 18.9, the three cases come to 42.9, 61.8 and 80.7 pixels.
// Widget heights are whole numbers, hence the tolerance of one pixel.
TEST_F(OverlaysTest, ToastLinesAreOnePointThreeFiveTimesTheFontSize)
{
    // Height = 12 above + 12 below + 18.9 per line; markup stays as typed.
    struct Case {
        const char* message;
        int lines;
    };
    const Case cases[] = {{"Saved", 1}, {"<p>Two</p>\nlines", 2}, {"One\nTwo\nThree", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        showToast(QString::fromUtf8(c.message));
        // Each toast replaces the one before, so the first visible pill is the current one.
        // value(0) gives null on an empty list, which the assertion below catches.
        ToastPill* pill = visiblePills().value(0);
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->textFormat(), Qt::PlainText);
        EXPECT_EQ(pill->text(), QString::fromUtf8(c.message));
        EXPECT_NEAR(pill->height(), 24 + c.lines * 18.9, 1.0);
        // Narrower than the maximum: as wide as the longest line needs.
        EXPECT_LT(pill->width(), 360);
        EXPECT_GT(pill->width(), 32);
    }
    // A long message wraps inside the 360 pixels; every wrapped line keeps the height.
    showToast(QStringLiteral("A rather long message that needs more than one line on any narrow screen"));
    window->resize(300, 600);
    drainEvents();
    ToastPill* pill = visiblePills().value(0);
    ASSERT_TRUE(pill);
    // Turns the height formula round to get the number of lines. A result close to a whole number
    // means that no wrapped line has a different height; 0.06 of a line is about 1.1 pixels, which
    // leaves room for rounding.
    const double lines = (pill->height() - 24) / 18.9;
    EXPECT_GE(lines, 1.9);
    EXPECT_NEAR(lines, std::round(lines), 0.06);
    // The pill paints without faults at its own size.
    QImage image(pill->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so it is cleared first. An opaque pixel near the top
    // edge then can only come from the pill's own painting; the middle column keeps clear of the
    // corners.
    image.fill(Qt::transparent);
    pill->render(&image);
    EXPECT_EQ(image.pixelColor(pill->width() / 2, 2).alpha(), 255);
}

// With a tap action the pill has to receive mouse events itself, unlike a plain toast, and a tap
// runs the action without dismissing the toast.
TEST_F(OverlaysTest, TappableToastRunsItsActionAndStays)
{
    int taps = 0;
    ToastOptions options;
    options.onTap = [&]() { ++taps; };
    showToast(QStringLiteral("Back to the call"), options);
    ToastPill* pill = visiblePills().value(0);
    ASSERT_TRUE(pill);
    EXPECT_FALSE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(visiblePills().size(), 1);
}

// Runs every way of answering through the same steps: open, act, read the answer, check that the
// overlay has gone. Only the confirm button and Enter on it give true.
TEST_F(OverlaysTest, ConfirmDialogAnswersByMouseAndKeyboard)
{
    struct Case {
        const char* name;
        // Takes the fixture as a reference to the base class. That works because its members are
        // public: a test class derived from it could not reach protected members through such a
        // reference.
        std::function<void(OverlaysTest&)> act;
        bool expected;
    };
    const Case cases[] = {
        {"confirm button",
         [](OverlaysTest& t) { QTest::mouseClick(t.find<QPushButton>("dialogConfirmButton"), Qt::LeftButton); }, true},
        {"cancel button",
         [](OverlaysTest& t) { QTest::mouseClick(t.find<QPushButton>("dialogCancelButton"), Qt::LeftButton); }, false},
        {"click outside",
         [](OverlaysTest& t) {
             // The click goes to the overlay widget itself, at a point in its corner away from the
             // card.
             QTest::mouseClick(t.find<DialogOverlay>("dialogOverlay"), Qt::LeftButton, {}, QPoint(5, 5));
         },
         false},
        {"escape", [](OverlaysTest& t) { QTest::keyClick(t.window->focusWidget(), Qt::Key_Escape); }, false},
        {"enter on the focused confirm",
         [](OverlaysTest& t) { QTest::keyClick(t.window->focusWidget(), Qt::Key_Return); }, true},
        {"tab to cancel, then space",
         [](OverlaysTest& t) {
             // Relies on the confirm button having the focus when the dialog opens, so one Tab
             // leads to cancel.
             QTest::keyClick(t.window->focusWidget(), Qt::Key_Tab);
             EXPECT_EQ(t.window->focusWidget()->objectName(), "dialogCancelButton");
             QTest::keyClick(t.window->focusWidget(), Qt::Key_Space);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = showConfirmDialog(
            {QStringLiteral("Delete chat?"), QStringLiteral("This can't be undone."), QStringLiteral("Delete")});
        // Lets the dialog appear and take the focus before the action looks for its widgets.
        drainEvents();
        ASSERT_TRUE(find<DialogOverlay>("dialogOverlay"));
        c.act(*this);
        EXPECT_EQ(runTask(std::move(answer)), c.expected);
        // The answer may arrive before the overlay has left the screen, so events are drained once
        // more before checking.
        drainEvents();
        EXPECT_FALSE(find<DialogOverlay>("dialogOverlay"));
    }
}

// Four Tabs on two buttons must go round twice. Each name is noted before the key is sent, so the
// list starts with the initial focus; a name from the page behind would mean that the focus had
// escaped.
TEST_F(OverlaysTest, TabStaysInsideTheDialog)
{
    auto answer = showConfirmDialog({QStringLiteral("Leave?"), QString(), QStringLiteral("Leave")});
    drainEvents();
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        visited << window->focusWidget()->objectName();
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("dialogConfirmButton"), QStringLiteral("dialogCancelButton"),
                                    QStringLiteral("dialogConfirmButton"), QStringLiteral("dialogCancelButton")}));
    // Closes the dialog from code, so that the waiting task can end.
    find<DialogOverlay>("dialogOverlay")->finish(false);
    EXPECT_FALSE(runTask(std::move(answer)));
}

// Compares a destructive request, which shows a warning sign, with a plain one, which shows an
// information sign.
TEST_F(OverlaysTest, ConfirmDialogLooks)
{
    ConfirmDialogRequest request(QStringLiteral("Remove member?"), QStringLiteral("They lose access."),
                                 QStringLiteral("Remove"));
    request.destructive = true;
    auto destructive = showConfirmDialog(request);
    drainEvents();
    auto* sign = find<DialogSignView>("dialogSign");
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->sign(), DialogSign::Warning);
    EXPECT_EQ(sign->background(), QColor(0xFEECEB));
    EXPECT_EQ(find<QPushButton>("dialogCancelButton")->text(), "Cancel");
    auto* card = find<QFrame>("dialogCard");
    EXPECT_EQ(card->width(), 310);
    EXPECT_EQ(find<QPushButton>("dialogConfirmButton")->height(), 44);
    // The two buttons share the width evenly, although their labels differ in length.
    EXPECT_EQ(find<QPushButton>("dialogCancelButton")->width(), find<QPushButton>("dialogConfirmButton")->width());
    EXPECT_EQ(find<QLabel>("dialogTitle")->textFormat(), Qt::PlainText);
    find<DialogOverlay>("dialogOverlay")->finish(false);
    runTask(std::move(destructive));

    // The language changes between the two dialogs. Neither request names a cancel label, so the
    // default has to follow the language: "Cancel" first, "取消" now.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    auto plain = showConfirmDialog({QStringLiteral("标题"), QStringLiteral("内容"), QStringLiteral("确定")});
    drainEvents();
    EXPECT_EQ(find<DialogSignView>("dialogSign")->sign(), DialogSign::Information);
    EXPECT_EQ(find<QPushButton>("dialogCancelButton")->text(), "取消");
    find<DialogOverlay>("dialogOverlay")->finish(true);
    EXPECT_TRUE(runTask(std::move(plain)));
}

// With custom actions a button press no longer decides the answer. The action receives a close
// function, the dialog stays until that is called, and the value passed to it becomes the answer.
TEST_F(OverlaysTest, ConfirmDialogRunsCustomActionsWithCustomLabels)
{
    ConfirmDialogRequest request(QStringLiteral("Leave group?"), QStringLiteral("You stop getting its messages."),
                                 QStringLiteral("Leave and delete"));
    request.cancelLabel = QStringLiteral("Stay");
    request.destructive = true;
    int confirms = 0;
    int cancels = 0;
    std::function<void(bool)> closeLater;
    // Confirm keeps the dialog open and closes it later with its own answer;
    // cancel closes at once, but with true, to show the action decides.
    request.onConfirm = [&](const std::function<void(bool)>& close) {
        ++confirms;
        // Keeps a copy, because the parameter is only a reference and the call comes long after
        // this action has returned.
        closeLater = close;
    };
    request.onCancel = [&](const std::function<void(bool)>& close) {
        ++cancels;
        close(true);
    };
    auto answer = showConfirmDialog(request);
    drainEvents();
    auto* confirm = find<QPushButton>("dialogConfirmButton");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Leave and delete");
    EXPECT_EQ(find<QPushButton>("dialogCancelButton")->text(), "Stay");
    // The destructive confirm is filled with the red accent.
    EXPECT_TRUE(confirm->styleSheet().contains(cssColor(currentShellColors().destructive)));
    QTest::mouseClick(confirm, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(confirms, 1);
    EXPECT_TRUE(find<DialogOverlay>("dialogOverlay"));  // still open
    // Calling an empty std::function throws, so the test stops here if the action did not run.
    ASSERT_TRUE(closeLater);
    // Confirm was pressed, but the answer is the false given here.
    closeLater(false);
    EXPECT_FALSE(runTask(std::move(answer)));
    drainEvents();
    EXPECT_FALSE(find<DialogOverlay>("dialogOverlay"));
    closeLater(true);  // a second close after the dialog went does nothing

    // The same request serves again. Its actions refer to local variables of this test, which
    // outlive all three dialogs.
    auto second = showConfirmDialog(request);
    drainEvents();
    QTest::mouseClick(find<QPushButton>("dialogCancelButton"), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(runTask(std::move(second)));

    // Clicking outside still answers false without running either action.
    auto third = showConfirmDialog(request);
    drainEvents();
    QTest::mouseClick(find<DialogOverlay>("dialogOverlay"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(runTask(std::move(third)));
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels, 1);
}

// A label starts at 14 pixels and shrinks as needed, but not below 8. The short label keeps 14,
// the middle one ends below 14 on at most two lines, and the longest stops at 8 whether or not it
// fits.
TEST_F(OverlaysTest, LongButtonLabelsShrinkToTwoLines)
{
    // The last label cannot fit: it stays at the smallest size, cut at the button.
    struct Case {
        const char* label;
        bool shrinks;
        bool fits;
    };
    const Case cases[] = {
        {"Leave", false, true},
        {"Leave the group and delete every message", true, true},
        {"Leave the group, delete every message and every picture and file ever sent in it, for everyone", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto answer = showConfirmDialog({QStringLiteral("Leave?"), QString(), QString::fromUtf8(c.label)});
        drainEvents();
        // The cast gives null if the button is of another class; the assertion below covers that
        // as well as a missing button.
        auto* confirm = qobject_cast<DialogButton*>(find<QPushButton>("dialogConfirmButton"));
        auto* cancel = find<QPushButton>("dialogCancelButton");
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(confirm->width(), cancel->width());  // a long label never widens its button
        EXPECT_EQ(confirm->height(), 44);
        if (c.fits)
            EXPECT_LE(confirm->fittedLineCount(), 2);
        else
            EXPECT_EQ(confirm->fittedPixelSize(), 8);
        if (c.shrinks)
            EXPECT_LT(confirm->fittedPixelSize(), 14);
        else
            EXPECT_EQ(confirm->fittedPixelSize(), 14);
        EXPECT_GE(confirm->fittedPixelSize(), 8);
        QImage image(confirm->size(), QImage::Format_ARGB32_Premultiplied);
        // Nothing is compared here; the call makes the button's painting run for each label,
        // including the one that is cut.
        confirm->render(&image);
        // Each dialog is closed and drained before the next turn, or find could return the buttons
        // of the old one.
        find<DialogOverlay>("dialogOverlay")->finish(false);
        runTask(std::move(answer));
        drainEvents();
    }
}

// The third field decides whether the dialog can be dismissed. With false, neither a click outside
// nor Escape closes it and OK is the way out; left at its default, a click outside is enough.
TEST_F(OverlaysTest, InfoDialogClosesWithOkAndHonoursDismissible)
{
    auto closed = showInfoDialog({QStringLiteral("Access denied"), QStringLiteral("Signed out."), false});
    drainEvents();
    auto* overlay = find<DialogOverlay>("dialogOverlay");
    ASSERT_TRUE(overlay);
    EXPECT_EQ(find<DialogSignView>("dialogSign")->sign(), DialogSign::Error);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    drainEvents();
    // Both attempts were made and drained, so an overlay that had reacted to either would be gone
    // by now.
    EXPECT_TRUE(find<DialogOverlay>("dialogOverlay"));
    auto* ok = find<QPushButton>("dialogOkButton");
    EXPECT_EQ(ok->text(), "OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    runTask(std::move(closed));

    auto dismissible = showInfoDialog({QStringLiteral("Note"), QStringLiteral("Text")});
    drainEvents();
    QTest::mouseClick(find<DialogOverlay>("dialogOverlay"), Qt::LeftButton, {}, QPoint(5, 5));
    runTask(std::move(dismissible));
    drainEvents();
    EXPECT_FALSE(find<DialogOverlay>("dialogOverlay"));
}

// Destroying the window must end a pending question with false; otherwise the caller would wait
// forever. The fixture's window stays empty from here on, which TearDown allows for.
TEST_F(OverlaysTest, DialogGoneWithItsWindowAnswersFalse)
{
    auto answer = showConfirmDialog({QStringLiteral("Title"), QStringLiteral("Text"), QStringLiteral("OK")});
    drainEvents();
    window.reset();
    EXPECT_FALSE(runTask(std::move(answer)));
    // Without a window nothing is shown and the answer is false at once.
    EXPECT_FALSE(runTask(showConfirmDialog({QStringLiteral("Title"), QString(), QStringLiteral("OK")})));
}

// Builds sheet content with one button that closes the sheet and gives its own label as the
// result. The widget is returned without a parent.
QWidget* sheetContent(const QString& choice)
{
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    auto* button = new QPushButton(choice, content);
    button->setObjectName(QStringLiteral("sheetChoice"));
    // The button is also the context object, so the connection ends with it and the captured
    // pointer is valid whenever the lambda runs. The choice is captured by value because the
    // parameter is a reference that may be gone by the time of the click.
    QObject::connect(button, &QPushButton::clicked, button, [button, choice]() { closeBottomSheet(button, choice); });
    layout->addWidget(button);
    return content;
}

// Opens four sheets in turn: closed by a choice, by Escape, by a click outside, and one that
// ignores the click outside. A dismissed sheet gives an invalid QVariant, which a caller can tell
// from any chosen text.
TEST_F(OverlaysTest, BottomSheetClosesWithItsResult)
{
    auto picked = showBottomSheet(router->topPage(), sheetContent(QStringLiteral("Mute for 1 hour")));
    drainEvents();
    auto* sheet = find<QFrame>("bottomSheet");
    ASSERT_TRUE(sheet);
    // QRect::bottom() is top + height - 1, so a sheet that touches the lower edge of a window 720
    // high ends at 719.
    EXPECT_EQ(sheet->geometry().bottom(), window->height() - 1);
    auto* choice = find<QPushButton>("sheetChoice");
    ASSERT_TRUE(choice);
    // The focus has moved into the sheet by itself, so the Space key below works without a click
    // first.
    EXPECT_EQ(window->focusWidget(), choice);
    QTest::keyClick(choice, Qt::Key_Space);
    EXPECT_EQ(runTask(std::move(picked)), QVariant(QStringLiteral("Mute for 1 hour")));

    auto escaped = showBottomSheet(router->topPage(), sheetContent(QStringLiteral("x")));
    drainEvents();
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(escaped)), QVariant());

    auto outside = showBottomSheet(router->topPage(), sheetContent(QStringLiteral("y")));
    drainEvents();
    QTest::mouseClick(find<BottomSheetOverlay>("bottomSheetOverlay"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(runTask(std::move(outside)), QVariant());

    BottomSheetOptions fixed;
    fixed.dismissible = false;
    auto kept = showBottomSheet(router->topPage(), sheetContent(QStringLiteral("z")), fixed);
    drainEvents();
    QTest::mouseClick(find<BottomSheetOverlay>("bottomSheetOverlay"), Qt::LeftButton, {}, QPoint(5, 5));
    drainEvents();
    // The sheet outlived the click outside, and its content can still close it with a result.
    ASSERT_TRUE(find<QPushButton>("sheetChoice"));
    QTest::mouseClick(find<QPushButton>("sheetChoice"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(kept)), QVariant(QStringLiteral("z")));
}

}  // namespace
}  // namespace quillo
