#include "recognition/window/ocr_window_controller.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "platform/dispatch/dispatch_queue.h"
#include "recognition/capture_recognition.h"
#include "recognition/ocr_language_choice.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/window/ocr_image_canvas.h"
#include "recognition/window/ocr_sidebar_cell.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>

namespace pictavo {
namespace {

// The window keeps its frame: closing reports to the controller and only hides it.
class OCRWindowFrame : public QWidget {
 public:
  explicit OCRWindowFrame(std::function<void()> willClose) : willClose_(std::move(willClose)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (willClose_) willClose_();
    event->accept();
  }
  // Escape closes the window as it does other panels of the application; a key no child took arrives here.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Theme::windowBackground()));
  }

 private:
  std::function<void()> willClose_;
};

// The spinning indicator of the status view.
class OCRStatusSpinner : public QWidget {
 public:
  OCRStatusSpinner() {
    setFixedSize(32, 32);
    timer_.setInterval(80);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      step_ = (step_ + 1) % 12;
      update();
    });
  }
  void start() { timer_.start(); }
  void stop() { timer_.stop(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    QColor color = Theme::textSecondary();
    for (int i = 0; i < 12; ++i) {
      color.setAlphaF(float(0.15 + 0.85 * ((i - step_ + 12) % 12) / 11.0));
      painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(0, -8), QPointF(0, -14));
      painter.rotate(30);
    }
  }

 private:
  QTimer timer_;
  int step_ = 0;
};

OCRWindowController::WindowPresenter& presenter() {
  static OCRWindowController::WindowPresenter present = [](QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
  };
  return present;
}

void centreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame(QPoint(), window->size());
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

qsizetype perceivedCharacters(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() >= 0) ++count;
  return count;
}

}  // namespace

OCRWindowController& OCRWindowController::shared() {
  static OCRWindowController* controller = new OCRWindowController(AppSettings::shared());
  return *controller;
}

void OCRWindowController::setWindowPresenter(WindowPresenter present) {
  if (present) presenter() = std::move(present);
}

DispatchQueue& OCRWindowController::queue() {
  static DispatchQueue* queue = new DispatchQueue(QStringLiteral("com.tessarine.quensor.ocr-window"));
  return *queue;
}

OCRWindowController::OCRWindowController(AppSettings& settings, Recognize recognize)
    : settings_(settings), recognize_(std::move(recognize)) {
  if (!recognize_) {
    recognize_ = [](const QImage& image, const RecognitionLanguages& languages, RecognitionCancellation& token) {
      return CaptureRecognition::recognize(image, languages, &token);
    };
  }
  auto* frame = new OCRWindowFrame([this] { windowWillClose(); });
  window_ = frame;
  frame->setObjectName(QStringLiteral("ocr.window"));
  frame->setWindowTitle(L10n::localized(QStringLiteral("Text & QR Codes")));
  frame->resize(1120, 740);
  frame->setMinimumSize(780, 480);
  buildWindowContent();
  renderState();
}

OCRWindowController::~OCRWindowController() {
  if (cancellation_) cancellation_->cancel();
  delete window_.data();
}

void OCRWindowController::buildWindowContent() {
  auto* root = new QVBoxLayout(window_);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* header = new CardView(Theme::fillSubtle(), std::nullopt, 0);
  header->setFixedHeight(52);
  buildHeader(header);
  root->addWidget(header);
  auto* headerDivider = new CardView(Theme::separator(), std::nullopt, 0);
  headerDivider->setFixedHeight(1);
  root->addWidget(headerDivider);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  canvas_ = new OCRImageCanvas;
  QPointer<OCRWindowController> weak(this);
  canvas_->onSelectBlock = [weak](int i) {
    if (weak) weak->selectBlock(i, true);
  };
  canvas_->onMoveSelection = [weak](int delta) {
    if (weak) weak->moveSelection(delta);
  };
  canvas_->onCopySelection = [weak] {
    if (weak) weak->copySelection();
  };
  body->addWidget(canvas_, 1);
  auto* columnDivider = new CardView(Theme::separator(), std::nullopt, 0);
  columnDivider->setFixedWidth(1);
  body->addWidget(columnDivider);

  auto* column = new QWidget;
  column->setFixedWidth(380);
  auto* columnLayout = new QGridLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  table_ = new OCRResultsTable;
  table_->setObjectName(QStringLiteral("ocr.results"));
  table_->setAccessibleName(L10n::localized(QStringLiteral("Recognized Text")));
  table_->setDataSource(this);
  columnLayout->addWidget(table_, 0, 0);
  statusView_ = buildStatusView();
  columnLayout->addWidget(statusView_, 0, 0, Qt::AlignCenter);
  statusView_->raise();
  body->addWidget(column);
  root->addLayout(body, 1);

  measuringLabel_ = makeLabel(QString(), 13, Theme::textPrimary(), 0);
  measuringLabel_->setParent(window_);
  measuringLabel_->hide();
  footer_ = makeLabel(QString(), 12, Theme::textSecondary(), 3);
  footer_->setParent(window_);
  footer_->hide();

  copyAction_ = new QAction(window_);
  copyAction_->setShortcut(QKeySequence::Copy);
  copyAction_->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(copyAction_, &QAction::triggered, this, [this] { copy(); });
  window_->addAction(copyAction_);
}

void OCRWindowController::buildHeader(QWidget* header) {
  titleLabel_ = makeLabel(QString(), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  languagePopup_ = new ThemedComboBox;
  languagePopup_->setObjectName(QStringLiteral("ocr.language"));
  languagePopup_->setAccessibleName(L10n::localized(QStringLiteral("Recognition language")));
  const auto choices = OCRLanguageChoice::all();
  for (const OCRLanguageChoice& choice : choices) {
    languagePopup_->addItem(L10n::localized(QStringLiteral("Language: %@"), {choice.title}));
  }
  languagePopup_->setCurrentIndex(std::clamp(OCRSettings::ocrLanguage(settings_), 0, int(choices.size()) - 1));
  QObject::connect(languagePopup_, &QComboBox::activated, this, [this] { languageChanged(); });

  lineBreakSwitch_ = new ThemedCheckBox;
  lineBreakSwitch_->setObjectName(QStringLiteral("ocr.keepLineBreaks"));
  lineBreakSwitch_->setAccessibleName(L10n::localized(QStringLiteral("Keep line breaks")));
  lineBreakSwitch_->setChecked(OCRSettings::ocrKeepsLineBreaks(settings_));
  QObject::connect(lineBreakSwitch_, &QCheckBox::toggled, this, [this] { lineBreaksChanged(); });
  Label* switchLabel = makeLabel(L10n::localized(QStringLiteral("Keep line breaks")), 12);

  copyAllButton_ = new OBButton(L10n::localized(QStringLiteral("Copy All Text")), OBButton::Style::primary);
  copyAllButton_->setObjectName(QStringLiteral("ocr.copyAll"));
  copyAllButton_->setKeyEquivalent(QKeySequence(Qt::Key_Return));
  QObject::connect(copyAllButton_, &OBButton::clicked, this, [this] { copyAllText(); });

  StackView* row = hStack({titleLabel_, new Spacer, languagePopup_, lineBreakSwitch_, switchLabel, copyAllButton_}, 10);
  row->setCustomSpacing(6, lineBreakSwitch_);
  row->setCustomSpacing(16, switchLabel);
  auto* layout = new QHBoxLayout(header);
  // The window manager draws the window buttons in its own frame, so the header needs no room for them.
  layout->setContentsMargins(16, 0, 16, 0);
  layout->addWidget(row);
}

QWidget* OCRWindowController::buildStatusView() {
  auto* spinner = new OCRStatusSpinner;
  spinner_ = spinner;
  statusTitle_ = makeLabel(QString(), 14, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
  statusMessage_ = makeLabel(QString(), 12, Theme::textSecondary(), 4);
  statusMessage_->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  statusMessage_->setPreferredMaxLayoutWidth(320);
  retryButton_ = new OBButton(L10n::localized(QStringLiteral("Try Again")), OBButton::Style::secondary);
  retryButton_->setObjectName(QStringLiteral("ocr.retry"));
  QObject::connect(retryButton_, &OBButton::clicked, this, [this] { retry(); });
  StackView* status = vStack({spinner, statusTitle_, statusMessage_, retryButton_}, 10, StackView::Alignment::center);
  status->setObjectName(QStringLiteral("ocr.status"));
  status->setFixedWidth(340);  // 40 points narrower than the results column
  return status;
}

void OCRWindowController::show(const QImage& image, const std::optional<QString>& title) {
  image_ = image;
  const QString text = title ? L10n::localized(QStringLiteral("Recognized Text · %@"), {*title})
                             : L10n::localized(QStringLiteral("Recognized Text"));
  titleLabel_->setText(text);
  window_->setWindowTitle(text);
  canvas_->setImage(image);
  if (!window_->isVisible()) centreOnScreen(window_);
  presenter()(window_);
  startRecognition();
}

std::optional<RecognitionLanguages> OCRWindowController::selectedLanguages() const {
  const auto choices = OCRLanguageChoice::all();
  const int index = languagePopup_->currentIndex();
  if (index < 0 || index >= int(choices.size())) return std::nullopt;
  return choices[std::size_t(index)].languages;
}

void OCRWindowController::startRecognition() {
  if (cancellation_) cancellation_->cancel();
  recognitionID_ = QUuid::createUuid();
  result_ = CaptureRecognitionResult::empty();
  selectedBlock_.reset();
  copiedBlock_.reset();
  activeLanguages_ = selectedLanguages().value_or(RecognitionLanguages::automatic());
  if (image_.isNull()) {
    cancellation_.reset();
    state_ = {State::Kind::failed, RecognitionError::imageUnavailable().errorDescription()};
    renderState();
    return;
  }
  state_ = {State::Kind::recognizing, {}};
  renderState();
  cancellation_ = std::make_shared<RecognitionCancellation>();
  // The work item keeps its own copies; only the token is shared with the running recognition.
  queue().async([image = image_, languages = activeLanguages_, token = cancellation_, recognize = recognize_,
                 weak = QPointer<OCRWindowController>(this), id = recognitionID_] {
    Recognized<CaptureRecognitionResult> outcome = recognize(image, languages, *token);
    MainQueue::async([weak, id, outcome = std::move(outcome)]() mutable {
      if (!weak || weak->recognitionID_ != id) return;
      weak->deliverRecognition(std::move(outcome));
    });
  });
}

void OCRWindowController::deliverRecognition(Recognized<CaptureRecognitionResult> outcome) {
  cancellation_.reset();
  finishRecognition(std::move(outcome));
}

void OCRWindowController::finishRecognition(Recognized<CaptureRecognitionResult> outcome) {
  if (outcome) {
    result_ = std::move(*outcome);
    state_ = {result_.isEmpty() ? State::Kind::empty : State::Kind::done, {}};
  } else {
    result_ = CaptureRecognitionResult::empty();
    state_ = {State::Kind::failed, outcome.error().errorDescription()};
  }
  selectedBlock_.reset();
  copiedBlock_.reset();
  renderState();
  table_->scrollToTop();
  switch (state_.kind) {
    case State::Kind::done:
      announce(result_.blocks.empty()
                   ? L10n::localized(QStringLiteral("QR Codes · %d"), {int(result_.codes.size())})
                   : blocksTitle(int(result_.blocks.size())));
      break;
    case State::Kind::empty: announce(L10n::localized(QStringLiteral("No text or QR code found"))); break;
    case State::Kind::failed: announce(L10n::localized(QStringLiteral("Recognition failed"))); break;
    default: break;
  }
}

void OCRWindowController::renderState() {
  if (state_ != renderedState_) {
    renderedState_ = state_;
    crossFade(table_, 0.2);
    crossFade(canvas_, 0.2);
    crossFade(statusView_, 0.2);
  }
  canvas_->setBlocks(result_.blocks);
  canvas_->setHoveredBlock(std::nullopt);
  canvas_->setCodes(result_.codes);
  canvas_->setSelectedBlock(selectedBlock_);
  const bool copyable = canCopy();
  copyAllButton_->setEnabled(copyable);
  copyAction_->setEnabled(copyable);
  clearRows();
  auto* spinner = static_cast<OCRStatusSpinner*>(spinner_);
  switch (state_.kind) {
    case State::Kind::idle:
    case State::Kind::done:
      statusView_->hide();
      spinner->stop();
      if (state_.kind == State::Kind::done) buildDoneRows();
      break;
    case State::Kind::recognizing:
      statusView_->show();
      spinner->show();
      spinner->start();
      statusTitle_->setText(L10n::localized(QStringLiteral("Recognizing text and QR codes…")));
      statusMessage_->setText(L10n::localized(QStringLiteral("Everything stays on this computer.")));
      retryButton_->hide();
      break;
    case State::Kind::empty:
      showStatus(L10n::localized(QStringLiteral("No text or QR code found")),
                 L10n::localized(QStringLiteral("Try a larger area, a sharper image or another recognition language.")),
                 false);
      break;
    case State::Kind::failed:
      showStatus(L10n::localized(QStringLiteral("Recognition failed")), state_.message, true);
      break;
  }
  table_->reloadData();
}

void OCRWindowController::showStatus(const QString& title, const QString& message, bool showsRetry) {
  statusView_->show();
  auto* spinner = static_cast<OCRStatusSpinner*>(spinner_);
  spinner->stop();
  spinner->hide();
  statusTitle_->setText(title);
  statusMessage_->setText(message);
  retryButton_->setVisible(showsRetry);
}

bool OCRWindowController::canCopy() const { return state_.kind == State::Kind::done && !result_.blocks.empty(); }

QString OCRWindowController::blockText(int index) const {
  if (index < 0 || index >= int(result_.blocks.size())) return {};
  const RecognizedBlock& block = result_.blocks[std::size_t(index)];
  return OCRSettings::ocrKeepsLineBreaks(settings_) ? block.lines.join(QLatin1Char('\n')) : block.text;
}

void OCRWindowController::selectBlock(int index, bool copy) {
  if (index < 0 || index >= int(result_.blocks.size())) return;
  const std::optional<int> old = selectedBlock_;
  selectedBlock_ = index;
  copiedBlock_ = copy ? std::optional<int>(index) : std::nullopt;
  canvas_->setSelectedBlock(index);
  refreshBlockRows(old, index);
  table_->scrollRowToVisible(firstBlockRow_ + index);
  const QString text = blockText(index);
  if (copy) {
    copyToPasteboard(text);
    announce(L10n::localized(QStringLiteral("Copied")));
  } else {
    announce(text);
  }
}

void OCRWindowController::moveSelection(int delta) {
  if (result_.blocks.empty()) return;
  const int last = int(result_.blocks.size()) - 1;
  const int target = selectedBlock_ ? std::max(0, *selectedBlock_ + delta) : (delta > 0 ? 0 : last);
  selectBlock(std::min(last, target), false);
}

void OCRWindowController::copySelection() {
  if (selectedBlock_) selectBlock(*selectedBlock_, true);
}

void OCRWindowController::copyToPasteboard(const QString& text) {
  if (text.isEmpty()) return;
  (void)ClipboardRequest::begin().perform([&text]() -> std::expected<void, PlatformError> {
    ClipboardHandOver::putText(text);
    return {};
  });
}

void OCRWindowController::copyAllText() {
  const QString text = result_.text(OCRSettings::ocrKeepsLineBreaks(settings_));
  if (text.isEmpty()) return;
  copyToPasteboard(text);
  Toast::show(L10n::localized(QStringLiteral("Copied")),
              L10n::localized(QStringLiteral("%d characters"), {static_cast<long long>(perceivedCharacters(text))}));
}

void OCRWindowController::copy() {
  if (selectedBlock_) return selectBlock(*selectedBlock_, true);
  copyAllText();
}

void OCRWindowController::copyBlock(int index) { selectBlock(index, true); }

void OCRWindowController::copyCode(int index) {
  if (index < 0 || index >= int(result_.codes.size())) return;
  copyToPasteboard(result_.codes[std::size_t(index)].payload);
  Toast::show(L10n::localized(QStringLiteral("Copied")));
}

void OCRWindowController::openCode(int index) {
  if (index < 0 || index >= int(result_.codes.size())) return;
  // The web-link rule is the only road to the browser.
  if (const std::optional<QUrl> url = result_.codes[std::size_t(index)].webURL()) QDesktopServices::openUrl(*url);
}

void OCRWindowController::languageChanged() {
  settings_.setValue(OCRSettings::language, std::int64_t{languagePopup_->currentIndex()});
  const RecognitionLanguages languages = selectedLanguages().value_or(RecognitionLanguages::automatic());
  const bool settled = state_.kind == State::Kind::recognizing || state_.kind == State::Kind::done ||
                       state_.kind == State::Kind::empty;
  if (languages == activeLanguages_ && settled) return;
  startRecognition();
}

void OCRWindowController::lineBreaksChanged() {
  settings_.setValue(OCRSettings::keepsLineBreaks, lineBreakSwitch_->isChecked());
  blockHeights_.clear();
  table_->reloadData();
}

void OCRWindowController::retry() { startRecognition(); }

void OCRWindowController::announce(const QString& text) {
  if (!window_ || !window_->isVisible() || text.isEmpty()) return;
  pictavo::announce(window_, text, AnnouncementPriority::high);
}

void OCRWindowController::windowWillClose() {
  if (cancellation_) cancellation_->cancel();
  cancellation_.reset();
  recognitionID_ = QUuid::createUuid();
  image_ = QImage();
  canvas_->setImage(QImage());
  result_ = CaptureRecognitionResult::empty();
  selectedBlock_.reset();
  copiedBlock_.reset();
  state_ = {};
  renderState();
}

}  // namespace pictavo
