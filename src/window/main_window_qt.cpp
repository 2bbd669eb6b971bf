#include "window/main_window_qt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <vector>

#include "window/design.h"
#include "window/frm_selvandor.h"
#include "window/handler_guard_qt.h"
#include "window/message_box_qt.h"
#include "window/taskbar_x11.h"

namespace lorvanta {

namespace {

// Qt works in device-independent pixels, which are pixels at 96 dpi.
constexpr int kLogicalDpi = 96;

// For example, the client area of 4860 by 1920 twips becomes 324 by 128 pixels. Fractions are cut
// off.
int px(int twips) { return twipsToPixels(twips, kLogicalDpi); }

QString qtText(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The parent owns the returned widget and deletes it, so callers must not.
QWidget* createControl(const ControlDesign& design, QWidget* parent) {
  QWidget* control = nullptr;
  switch (design.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(parent);
      // Plain text: CR LF is one line break, '&' is a character, never a shortcut.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // Lines break only where the caption has a line break, so the text has to fit the box as
      // designed.
      label->setWordWrap(false);
      label->setFocusPolicy(Qt::NoFocus);
      label->setText(qtText(design.caption));
      control = label;
      break;
    }
    case ControlKind::TextBox: {
      auto* box = new QLineEdit(parent);
      // Lifts QLineEdit's default limit of 32767 characters.
      box->setMaxLength(std::numeric_limits<int>::max());
      box->setText(qtText(design.caption));
      control = box;
      break;
    }
    case ControlKind::Button: {
      // "&&" is a literal ampersand: no caption gets an access key.
      auto* button = new QPushButton(qtText(design.caption).replace(u'&', QStringLiteral("&&")),
                                     parent);
      // With both off, Enter does not click a focused button.
      button->setAutoDefault(false);
      button->setDefault(false);
      button->setFocusPolicy(Qt::StrongFocus);
      control = button;
      break;
    }
  }
  // control() finds a widget by this name.
  control->setObjectName(QString::fromLatin1(design.name.data(),
                                             static_cast<qsizetype>(design.name.size())));
  control->setGeometry(px(design.left), px(design.top), px(design.width), px(design.height));
  return control;
}

}  // namespace

SelvandorWidget::SelvandorWidget()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {}

// Gets keys pressed while the window itself has the focus, and those a child control left
// unhandled.
void SelvandorWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();  // no default and no cancel button
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

MainWindowQt::MainWindowQt() {
  widget_.setObjectName(QString::fromLatin1(kFrmSelvandor.name.data(),
                                            static_cast<qsizetype>(kFrmSelvandor.name.size())));
  widget_.setWindowTitle(qtText(kFrmSelvandor.caption));
  widget_.setFixedSize(px(kFrmSelvandor.clientWidth), px(kFrmSelvandor.clientHeight));

  std::vector<std::pair<int, QWidget*>> tabOrder;
  for (const ControlDesign& design : kFrmSelvandorControls) {
    QWidget* control = createControl(design, &widget_);
    // Labels have no focus policy and stay out of the chain, leaving indexes 1, 2, 3 and 5.
    if (control->focusPolicy() != Qt::NoFocus) tabOrder.emplace_back(design.tabIndex, control);
    // The cast is unchecked: the row named txtDrive must stay a TextBox, and must exist, since
    // driveText() and setDriveText() use the pointer without a test.
    if (design.name == kTxtDrive) txtDrive_ = static_cast<QLineEdit*>(control);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      // A pointer to the member, not a copy of the handler, is captured: handlers_ is still empty
      // here and is looked up at click time. Any button other than Command1 and Command2 gets
      // command3.
      const std::function<void()> WindowHandlers::*slot =
          design.name == kCommand1   ? &WindowHandlers::command1
          : design.name == kCommand2 ? &WindowHandlers::command2
                                     : &WindowHandlers::command3;
      QObject::connect(button, &QPushButton::clicked, &widget_,
                       [this, slot] { runClickHandler(handlers_.*slot); });
    }
  }
  std::sort(tabOrder.begin(), tabOrder.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // setTabOrder() links two widgets at a time, so the pairs must be made in ascending order.
  for (size_t i = 1; i < tabOrder.size(); ++i)
    QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
  if (!tabOrder.empty()) tabOrder.front().second->setFocus(Qt::OtherFocusReason);
}

void MainWindowQt::setHandlers(WindowHandlers handlers) { handlers_ = std::move(handlers); }

// Failure is returned instead of calling exit(), which has no effect before the event loop runs.
bool MainWindowQt::load() { return runHandlerReportingErrors(&widget_, handlers_.load); }

void MainWindowQt::runClickHandler(const std::function<void()>& handler) {
  if (!runHandlerReportingErrors(&widget_, handler))
    QCoreApplication::exit(kEscapedErrorStatus);
}

void MainWindowQt::show() {
  // Placed by hand: without a window manager Qt would guess a frame.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The available area leaves out panels and docks. In one of 1920 by 1080 at the origin, the
    // 324 by 128 window lands at 798, 476.
    const QRect area = screen->availableGeometry();
    const QSize size = widget_.size();
    widget_.setGeometry(area.x() + (area.width() - size.width()) / 2,
                        area.y() + (area.height() - size.height()) / 2, size.width(),
                        size.height());
  }
  skipTaskbar(widget_);
  widget_.show();
}

QWidget* MainWindowQt::control(std::string_view name) const {
  return widget_.findChild<QWidget*>(
      QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
      Qt::FindDirectChildrenOnly);
}

std::u16string MainWindowQt::driveText() const { return txtDrive_->text().toStdU16String(); }

void MainWindowQt::setDriveText(const std::u16string& text) {
  txtDrive_->setText(QString::fromStdU16String(text));
}

void MainWindowQt::showMessage(const std::u16string& text) {
  showMessageBox(&widget_, QString::fromStdU16String(text));
}

void MainWindowQt::close() { widget_.close(); }

// The number is the address of the QWidget, not a window-system identifier. The cast to the base
// class comes first, so a receiver must convert it back to a const QWidget pointer.
std::uintptr_t MainWindowQt::nativeHandle() const {
  return reinterpret_cast<std::uintptr_t>(static_cast<const QWidget*>(&widget_));
}

void MainWindowQt::bind(FrmSelvandor& form) {
  setHandlers({[&form] { form.onLoad(); }, [&form] { form.onCommand1Click(); },
               [&form] { form.onCommand2Click(); }, [&form] { form.onCommand3Click(); }});
}

}  // namespace lorvanta
