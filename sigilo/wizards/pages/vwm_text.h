// vwm_text.h - the text page of the visible-stamp wizard (106).
//
// Renders the typed text in the chosen face, size, style and frame onto a
// canvas of the smallest selected image's sides / 16, writes it to
// "QZtovra.bmp" in the temporary folder and shows a three-times enlarged
// window of it. Next writes the one-bit "TextStamp.Bmp" under the
// application data folder (Tovra/Sigilo/VWM) and makes it the stamp
// picture. Text edits re-render after a quiet interval (2,000 ms), at once
// when the edit is left with a changed text.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "text_stamp.h"
#include "text_stamp_render.h"
#include "wizard_sheet.h"

namespace ui {
class CImageStatic;
}  // namespace ui
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;

namespace sigilo {

class StampPageHost;

// How the text page renders and when: `render` draws the text onto the
// canvas (RenderTextStamp), `quietMs` is the quiet interval after a text
// edit.
struct TextPageRendering {
  static constexpr int kQuietMs = 2000;
  std::function<TextStampRendering(const QString&, const TextStampStyle&, StampExtent)> render =
      RenderTextStamp;
  int quietMs = kQuietMs;
};

class CVWMtext : public ui::WizardPage {
 public:
  static constexpr int IDD = 106;

  explicit CVWMtext(StampPageHost& host, TextPageRendering rendering = {}, QWidget* parent = nullptr);
  ~CVWMtext() override;

  void onInitPage() override;
  bool onSetActive() override;
  int onWizardNext() override;

  // Renders the current settings into the preview file and shows them.
  void RenderText();

  const QStringList& fontFamilies() const { return m_families; }
  StampExtent canvasSize() const { return m_canvas; }
  const QImage& canvas() const { return m_image; }
  const TextStampLayout& layout() const { return m_layout; }
  std::string previewPath() const;
  std::string textStampPath() const;

  QPlainTextEdit* textEdit() const { return m_text; }
  QComboBox* fontCombo() const { return m_font; }
  QSpinBox* sizeEdit() const { return m_size; }
  QComboBox* frameCombo() const { return m_frame; }
  QCheckBox* boldCheck() const { return m_bold; }
  QCheckBox* italicCheck() const { return m_italic; }
  QPushButton* dateButton() const { return m_date; }
  QScrollBar* hScroll() const { return m_hscroll; }
  QScrollBar* vScroll() const { return m_vscroll; }
  ui::CImageStatic* preview() const { return m_preview; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnTextTimer();
  void OnStyleChange();
  void OnPhotoDate();
  void ShowPreview();
  void StoreSettings();

  StampPageHost& m_host;
  TextPageRendering m_rendering;
  QPlainTextEdit* m_text;       // 326
  QComboBox* m_font;            // 1147
  QSpinBox* m_size;             // 1148
  QComboBox* m_frame;           // 1149
  QCheckBox* m_bold;            // 1150
  QCheckBox* m_italic;          // 1152
  QCheckBox* m_strike;          // 1153
  QCheckBox* m_underline;       // 1154
  QPushButton* m_date;          // 1133
  ui::CImageStatic* m_preview;  // 1138
  QScrollBar* m_hscroll;        // 1157
  QScrollBar* m_vscroll;        // 1158
  QTimer* m_timer;              // 323

  QStringList m_families;
  int m_dpiY = 96;
  StampExtent m_canvas;
  TextStampLayout m_layout;
  QImage m_image;
  QString m_rendered;  // the text last rendered
  std::string m_photoDate;
  bool m_loading = false;  // controls being filled: no re-rendering
};

}  // namespace sigilo
