// image_size_dlg.cpp - the custom picture size dialog.
#include "image_size_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "photo_dialog_rules.h"
#include "qt_text.h"
#include "qtv_strings.h"

namespace qtv {

namespace {

using ui::qs;

// Reads the edit's text rather than the spin box's value, so out-of-range typing such as "40000"
// is seen as typed. Text that is not a number gives 0, which then fails the minimum check. Values
// above 0xFFFFFFFF are clamped to it.
uint32_t TypedValue(const CSizeSpinBox* spin) {
  bool ok = false;
  const qulonglong v = spin->lineEdit()->text().trimmed().toULongLong(&ok);
  if (!ok) return 0;
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v);
}

}  // namespace

CImageSizeDlg::CImageSizeDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("画像サイズの設定"));
  setFixedSize(300, 150);
  auto* wl = new QLabel(QStringLiteral("幅(&W):"), this);
  wl->setGeometry(12, 14, 70, 24);
  m_spinWidth = new CSizeSpinBox(this);
  // The object names are the control IDs as numbers.
  m_spinWidth->setObjectName(QString::number(IDC_WIDTH));
  m_spinWidth->setGeometry(86, 14, 90, 24);
  wl->setBuddy(m_spinWidth);
  auto* hl = new QLabel(QStringLiteral("高さ(&H):"), this);
  hl->setGeometry(12, 44, 70, 24);
  m_spinHeight = new CSizeSpinBox(this);
  m_spinHeight->setObjectName(QString::number(IDC_HEIGHT));
  m_spinHeight->setGeometry(86, 44, 90, 24);
  hl->setBuddy(m_spinHeight);
  for (CSizeSpinBox* s : {m_spinWidth, m_spinHeight}) {
    // Both spin boxes share the range kImageSizeMin..kImageSizeMax.
    s->setRange(int(kImageSizeMin), int(kImageSizeMax));
    s->setKeyboardTracking(true);
  }
  m_check = new QCheckBox(QStringLiteral("縦横比を固定する(&A)"), this);
  m_check->setObjectName(QString::number(IDC_KEEP_RATIO));
  m_check->setGeometry(12, 76, 200, 24);
  auto* ok = new QPushButton(qs(LoadString(IDS_OK)), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setDefault(true);
  ok->setGeometry(192, 12, 96, 26);
  auto* cancel = new QPushButton(qs(LoadString(IDS_CANCEL)), this);
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  cancel->setGeometry(192, 44, 96, 26);
  auto* help = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
  help->setObjectName(QStringLiteral("IDHELP"));
  help->setGeometry(192, 110, 96, 26);
  // OK goes to the overridden accept, which validates both sides before closing.
  connect(ok, &QPushButton::clicked, this, &CImageSizeDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] {
    // Does nothing when no onHelp handler is set. Otherwise it passes an ID built from IDD.
    if (onHelp) onHelp(0x20000u + IDD);
  });
  // Typing and the spin buttons change a side; the values Qt reads back
  // from an edit on Enter or when it is left run nothing, and values
  // written by a handler run no handler (m_bUpdating).
  connect(m_spinWidth->lineEdit(), &QLineEdit::textEdited, this, [this] { OnWidthChanged(); });
  connect(m_spinHeight->lineEdit(), &QLineEdit::textEdited, this, [this] { OnHeightChanged(); });
  // onStep covers changes made with the spin buttons, which textEdited does not report.
  m_spinWidth->onStep = [this] { OnWidthChanged(); };
  m_spinHeight->onStep = [this] { OnHeightChanged(); };
  connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
    // Turning the box on by hand takes a new ratio from the sides as typed. Turning it off keeps
    // the old ratio, and changes made while m_bUpdating is set are ignored.
    if (on && !m_bUpdating) {
      ReadValues();
      m_fRatio = AspectRatioOf(m_nWidth, m_nHeight);
    }
  });
}

void CImageSizeDlg::setVisible(bool visible) {
  // Runs OnInitDialog only on the first show, so sizes and the keep-aspect flag set before showing
  // reach the controls.
  if (visible && !m_bInitialised) OnInitDialog();
  QDialog::setVisible(visible);
}

void CImageSizeDlg::OnInitDialog() {
  m_bInitialised = true;
  WriteValues();
  m_fRatio = AspectRatioOf(m_nWidth, m_nHeight);
  // Blocking signals stops the toggled handler from reading the edits again while the stored flag
  // is applied.
  const bool blocked = m_check->blockSignals(true);
  m_check->setChecked(m_bKeepAspect);
  m_check->blockSignals(blocked);
}

void CImageSizeDlg::ReadValues() {
  m_nWidth = TypedValue(m_spinWidth);
  m_nHeight = TypedValue(m_spinHeight);
}

void CImageSizeDlg::WriteValues() {
  // While m_bUpdating is set, the change handlers that setValue triggers return at once, so a
  // written value cannot start another round of updates.
  m_bUpdating = true;
  // Clamping keeps the value within the range setValue accepts, and within int.
  m_spinWidth->setValue(int(std::min<uint32_t>(m_nWidth, kImageSizeMax)));
  m_spinHeight->setValue(int(std::min<uint32_t>(m_nHeight, kImageSizeMax)));
  // A value beyond the range stays visible as typed, so OK can refuse it.
  if (m_nWidth > kImageSizeMax) m_spinWidth->lineEdit()->setText(QString::number(m_nWidth));
  if (m_nHeight > kImageSizeMax) m_spinHeight->lineEdit()->setText(QString::number(m_nHeight));
  m_bUpdating = false;
}

void CImageSizeDlg::OnWidthChanged() {
  // Nothing is changed when a handler is writing values, the ratio is 0, or the keep-ratio box is
  // off.
  if (m_bUpdating || m_fRatio == 0 || !m_check->isChecked()) return;
  ReadValues();
  // The width stays as typed and the height is derived from it with the ratio.
  HeightFromWidth(m_fRatio, &m_nWidth, &m_nHeight);
  WriteValues();
}

void CImageSizeDlg::OnHeightChanged() {
  if (m_bUpdating || m_fRatio == 0 || !m_check->isChecked()) return;
  ReadValues();
  // The height stays as typed and the width is derived from it with the ratio.
  WidthFromHeight(m_fRatio, &m_nWidth, &m_nHeight);
  WriteValues();
}

void CImageSizeDlg::accept() {
  // Reads the text again so that typed values beyond the spin box's range are checked too.
  ReadValues();
  // The data checks: both sides 1..32767, else the dialog stays open on the
  // side at fault.
  if (m_nWidth < kImageSizeMin || m_nWidth > kImageSizeMax) {
    m_spinWidth->setFocus();
    m_spinWidth->selectAll();
    return;
  }
  if (m_nHeight < kImageSizeMin || m_nHeight > kImageSizeMax) {
    m_spinHeight->setFocus();
    m_spinHeight->selectAll();
    return;
  }
  // The keep-aspect choice is stored only when both sides pass, so a refused OK or Cancel leaves
  // it unchanged.
  m_bKeepAspect = m_check->isChecked();
  QDialog::accept();
}

}  // namespace qtv
