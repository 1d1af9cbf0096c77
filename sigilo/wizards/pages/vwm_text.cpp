// vwm_text.cpp - the visible-stamp wizard's text page: the text rendered in
// the chosen style, its enlarged preview and the text stamp written on Next.
#include "vwm_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "dialog_units.h"
#include "dimageop.h"
#include "image_static.h"
#include "mono_bmp.h"
#include "prompter.h"
#include "stamp_page_host.h"
#include "text_stamp_render.h"
#include "utilities.h"
#include "vwm_profile.h"

namespace sigilo {

namespace {

constexpr const char kTooSmall[] =
    "選択された画像の中に非常に小さい画像があるため、操作を続けることができません。\n"
    "高さ１６ピクセルX横１６ピクセル以上の画像を使用して下さい。";
constexpr const char kNoText[] = "スタンプ文字を入力して下さい";

QCheckBox* make_check(const char* text, QRect g, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setGeometry(g);
  return c;
}

}  // namespace

CVWMtext::CVWMtext(StampPageHost& host, TextPageRendering rendering, QWidget* parent)
    : ui::WizardPage(IDD, parent), m_host(host), m_rendering(std::move(rendering)) {
  setWindowTitle(QString::fromUtf8("透かしスタンプ文字の設定"));
  setMinimumSize(ui::DluSize(294, 171));
  m_text = new QPlainTextEdit(this);
  m_text->setGeometry(ui::DluRect(7, 7, 130, 52));
  m_date = new QPushButton(QString::fromUtf8("写真日付(&P)"), this);
  m_date->setGeometry(ui::DluRect(7, 62, 60, 14));
  auto* font_label = new QLabel(QString::fromUtf8("フォント:"), this);
  font_label->setGeometry(ui::DluRect(7, 82, 40, 10));
  m_font = new QComboBox(this);
  m_font->setGeometry(ui::DluRect(47, 80, 90, 13));
  auto* size_label = new QLabel(QString::fromUtf8("サイズ:"), this);
  size_label->setGeometry(ui::DluRect(7, 99, 40, 10));
  m_size = new QSpinBox(this);
  m_size->setRange(kTextSizeMin, kTextSizeMax);
  m_size->setGeometry(ui::DluRect(47, 97, 40, 13));
  m_frame = new QComboBox(this);
  m_frame->addItems(
      {QString::fromUtf8("囲み線なし"), QString::fromUtf8("四角囲み線"), QString::fromUtf8("楕円囲み線")});
  m_frame->setGeometry(ui::DluRect(47, 114, 90, 13));
  auto* frame_label = new QLabel(QString::fromUtf8("囲み線:"), this);
  frame_label->setGeometry(ui::DluRect(7, 116, 40, 10));
  m_bold = make_check("太字", ui::DluRect(7, 132, 60, 10), this);
  m_italic = make_check("斜体", ui::DluRect(70, 132, 60, 10), this);
  m_strike = make_check("取り消し線", ui::DluRect(7, 146, 60, 10), this);
  m_underline = make_check("下線", ui::DluRect(70, 146, 60, 10), this);
  m_preview = new ui::CImageStatic(this);
  m_preview->setGeometry(ui::DluRect(145, 7, 132, 132));
  m_hscroll = new QScrollBar(Qt::Horizontal, this);
  m_hscroll->setGeometry(ui::DluRect(145, 139, 132, 9));
  m_vscroll = new QScrollBar(Qt::Vertical, this);
  m_vscroll->setGeometry(ui::DluRect(277, 7, 9, 132));
  for (QScrollBar* s : {m_hscroll, m_vscroll}) {
    s->setSingleStep(1);
    s->setPageStep(10);
    connect(s, &QScrollBar::valueChanged, this, [this] { ShowPreview(); });
  }

  // The single-shot timer is restarted on every edit, so rendering waits until typing has paused
  // for quietMs. The m_loading check keeps text set by the page itself from starting the timer.
  m_timer = new QTimer(this);
  m_timer->setSingleShot(true);
  m_timer->setInterval(m_rendering.quietMs);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTextTimer(); });
  connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_loading) m_timer->start();
  });
  // The filter lets focus leaving the edit render at once instead of waiting for the timer.
  m_text->installEventFilter(this);
  connect(m_font, &QComboBox::currentIndexChanged, this, [this] { OnStyleChange(); });
  connect(m_size, &QSpinBox::valueChanged, this, [this] { OnStyleChange(); });
  connect(m_frame, &QComboBox::currentIndexChanged, this, [this] { OnStyleChange(); });
  for (QCheckBox* c : {m_bold, m_italic, m_strike, m_underline})
    connect(c, &QCheckBox::toggled, this, [this] { OnStyleChange(); });
  connect(m_date, &QPushButton::clicked, this, [this] { OnPhotoDate(); });
}

CVWMtext::~CVWMtext() = default;

std::string CVWMtext::previewPath() const {
  const std::string& temp = m_host.vwmProfile().places().temp_folder;
  // With no temp folder the preview path is empty. Then nothing is written to disk, and Next
  // refuses the page.
  if (temp.empty()) return {};
  std::string folder = temp;
  AddTrailingBackslash(folder);
  return folder + "QZtovra.bmp";
}

std::string CVWMtext::textStampPath() const {
  return m_host.vwmProfile().places().app_data_folder + "Tovra/Sigilo/VWM/TextStamp.Bmp";
}

void CVWMtext::onInitPage() {
  m_loading = true;
  // A non-positive DPI falls back to 96, so point sizes can still be converted to pixels.
  m_dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
  m_families = UsableFontFamilies();
  m_font->clear();
  m_font->addItems(m_families);
  m_frame->setCurrentIndex(kFrameNone);
  m_loading = false;
  const std::string preview = previewPath();
  // A preview file left from an earlier run is removed before any rendering.
  if (!preview.empty()) DeleteFileForce(preview);
}

bool CVWMtext::onSetActive() {
  CVWMProfile& profile = m_host.vwmProfile();
  m_loading = true;
  // Loading is flagged so that setting the controls neither calls OnStyleChange nor starts the
  // timer; the values are rendered once further down.
  m_size->setValue(std::clamp(profile.m_textSize, kTextSizeMin, kTextSizeMax));
  m_bold->setChecked(profile.m_textBold != 0);
  m_italic->setChecked(profile.m_textItalic != 0);
  m_strike->setChecked(profile.m_textStrikeOut != 0);
  m_underline->setChecked(profile.m_textUnderline != 0);
  QString text = QString::fromStdString(profile.m_stampText);
  // Line breaks stored as CR LF are shown as LF, and the text stored on Next keeps LF.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_text->setPlainText(text);
  m_frame->setCurrentIndex(std::clamp(profile.m_textStyle, 0, 2));
  // The face by its name first: the list's order changes whenever a font
  // is installed; then the saved index; then the first face.
  int face = m_families.indexOf(QString::fromStdString(profile.m_textFontName));
  if (face < 0 && profile.m_textFont >= 0 && profile.m_textFont < m_families.size())
    face = profile.m_textFont;
  m_font->setCurrentIndex(std::max(face, 0));
  m_loading = false;

  std::vector<StampExtent> shown;
  const std::vector<StampTarget> targets = m_host.stampTargets();
  for (const StampTarget& t : targets) shown.push_back({t.shown_width, t.shown_height});
  m_canvas = TextStampCanvas(shown);
  // When TextStampCanvas gives a zero side, the page still shows but with no wizard buttons. The
  // guard in RenderText then leaves the preview empty.
  if (m_canvas.width == 0 || m_canvas.height == 0) {
    m_host.prompter().message(platform::kLiteralText, kTooSmall, platform::PromptIcon::exclamation);
    sheet()->setWizardButtons(0);
    return true;
  }
  // The photo date is offered only when exactly one target is stamped; otherwise the button is
  // disabled.
  m_photoDate = targets.size() == 1 ? targets.front().date_text : std::string();
  m_date->setEnabled(!m_photoDate.empty());

  const int ww = m_preview->width() / 3, wh = m_preview->height() / 3;
  m_loading = true;
  // Scroll positions count in steps of three pixels, because ShowPreview multiplies them by 3. For
  // a preview 198 wide (ww 66) and a canvas 300 wide, the range is 0..78, and position 78 shows
  // columns 234 to 299. A canvas no wider than ww gives range 0 and a disabled bar.
  m_hscroll->setRange(0, std::max((m_canvas.width - ww) / 3, 0));
  m_vscroll->setRange(0, std::max((m_canvas.height - wh) / 3, 0));
  m_hscroll->setValue(0);
  m_vscroll->setValue(0);
  m_hscroll->setEnabled(m_canvas.width > ww);
  m_vscroll->setEnabled(m_canvas.height > wh);
  m_loading = false;
  RenderText();
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_NEXT);
  return true;
}

void CVWMtext::RenderText() {
  if (m_canvas.width <= 0 || m_canvas.height <= 0) return;
  TextStampStyle style;
  style.family = m_font->currentText();
  style.points = m_size->value();
  style.dpi_y = m_dpiY;
  style.bold = m_bold->isChecked();
  style.italic = m_italic->isChecked();
  style.underline = m_underline->isChecked();
  style.strike_out = m_strike->isChecked();
  style.frame = m_frame->currentIndex();
  // m_rendered keeps the text of this render, so the timer, focus-out and Next only re-render when
  // the edit differs from it.
  m_rendered = m_text->toPlainText();
  TextStampRendering r = m_rendering.render(m_rendered, style, m_canvas);
  m_layout = r.layout;
  m_image = r.canvas;
  const std::string preview = previewPath();
  // The row stride is passed in 32-bit pixels. Next reads this file back to write the stamp, so
  // Next fails when the file was not written.
  if (!preview.empty() && !m_image.isNull())
    WriteStampCanvas(preview, reinterpret_cast<const uint32_t*>(m_image.constBits()), m_image.width(),
                     m_image.height(), std::size_t(m_image.bytesPerLine() / 4));
  ShowPreview();
}

// A third of the control, taken from the canvas at three times the scroll
// positions (kept within the canvas), on cyan, shown three times enlarged.
void CVWMtext::ShowPreview() {
  // This is skipped while the page is setting its own controls, since scroll bar changes then come
  // from the page itself, and before any render has happened.
  if (m_loading || m_image.isNull()) return;
  const int ww = std::max(m_preview->width() / 3, 1), wh = std::max(m_preview->height() / 3, 1);
  // The offset is clamped so the window never starts past the canvas. ww and wh are at least 1, so
  // even a tiny control gets a one-pixel window.
  const int x = std::min(3 * m_hscroll->value(), std::max(m_image.width() - ww, 0));
  const int y = std::min(3 * m_vscroll->value(), std::max(m_image.height() - wh, 0));
  dImagePtr<dDirectImage> window(dCreateColor1Image(ww, wh, ARGB{255, 255, 0, 255}));
  if (!window) return;
  // When the canvas is smaller than the window, the copy stops at the canvas edge and the rest of
  // the window keeps its fill colour.
  const int cw = std::min(ww, m_image.width() - x), ch = std::min(wh, m_image.height() - y);
  for (int j = 0; j < ch; ++j)
    for (int i = 0; i < cw; ++i) {
      const QRgb c = m_image.pixel(x + i, y + j);
      // QRgb channels are copied into ARGB's blue-first order, fully opaque.
      window->at(i, j) = ARGB{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 255};
    }
  m_preview->SetImageStretched(window.get());
}

bool CVWMtext::eventFilter(QObject* watched, QEvent* event) {
  // If focus leaves the edit while its text is not yet rendered, it is rendered now and the
  // pending timer is cancelled.
  if (watched == m_text && event->type() == QEvent::FocusOut && m_text->toPlainText() != m_rendered) {
    m_timer->stop();
    RenderText();
  }
  // The event is always passed on, so focus handling itself is unchanged.
  return ui::WizardPage::eventFilter(watched, event);
}

void CVWMtext::OnTextTimer() {
  if (m_text->toPlainText() != m_rendered) RenderText();
}

void CVWMtext::OnStyleChange() {
  if (m_loading) return;
  // A style change with empty text does not re-render, so the preview keeps the last rendering.
  if (!m_text->toPlainText().isEmpty()) RenderText();
}

void CVWMtext::OnPhotoDate() {
  if (m_photoDate.empty()) return;
  // The flag stops textChanged from starting the timer. The timer is then stopped anyway and the
  // date is rendered at once.
  m_loading = true;
  m_text->setPlainText(QString::fromStdString(m_photoDate));
  m_loading = false;
  m_timer->stop();
  RenderText();
}

void CVWMtext::StoreSettings() {
  CVWMProfile& profile = m_host.vwmProfile();
  profile.m_stampText = m_text->toPlainText().toStdString();
  profile.m_textStyle = m_frame->currentIndex();
  // Both the index and the face name are kept; onSetActive looks up the name first and falls back
  // to the index.
  profile.m_textFont = m_font->currentIndex();
  profile.m_textFontName = m_font->currentText().toStdString();
  profile.m_textSize = m_size->value();
  profile.m_textBold = m_bold->isChecked();
  profile.m_textItalic = m_italic->isChecked();
  profile.m_textUnderline = m_underline->isChecked();
  profile.m_textStrikeOut = m_strike->isChecked();
}

int CVWMtext::onWizardNext() {
  if (m_text->toPlainText().isEmpty()) {
    m_host.prompter().message(platform::kLiteralText, kNoText, platform::PromptIcon::exclamation);
    return kStay;
  }
  // Settings are stored before the write below, so they stay in the profile even when the write
  // fails.
  StoreSettings();
  // The picture must show what the edit holds now, also when its quiet
  // interval has not run out yet.
  if (m_text->toPlainText() != m_rendered) {
    m_timer->stop();
    RenderText();
  }
  // CutToCanvas gives the part of the rendered layout that fits the canvas. That size and the
  // canvas size both go to WriteMonoBmp.
  const StampExtent cut = CutToCanvas(m_layout, m_canvas);
  const std::string dest = textStampPath();
  const std::string preview = previewPath();
  // The old picture stays unless the new one is written whole.
  if (preview.empty() || m_image.isNull() ||
      WriteMonoBmp(preview, m_canvas.height, m_canvas.width, dest, cut.height, cut.width,
                   m_host.vwmProfile().places().app_data_folder) != 1) {
    // This is reached when WriteMonoBmp returns anything but 1, when the preview path is empty, or
    // when the image is empty. The page stays and m_stampFile keeps its previous picture.
    m_host.prompter().message(platform::kLiteralText, kProfileWriteFailed, platform::PromptIcon::stop);
    return kStay;
  }
  // From here on the profile's stamp file is the text stamp, and the temporary preview is deleted.
  m_host.vwmProfile().m_stampFile = dest;
  DeleteFileForce(preview);
  return kDefault;
}

}  // namespace sigilo
