// qtv_image_prop_sheet.cpp - the photo property sheet and its four pages.
#include "qtv_image_prop_sheet.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "help_router.h"
#include "image_static.h"
#include "modal_runner.h"
#include "photo_dialog_rules.h"
#include "qt_text.h"
#include "qtv_strings.h"
#include "trim_dlg.h"
#include "utilities.h"

namespace qtv {

namespace {

using ui::qs;

// A 64-bit size in a text whose place is "%ld".
QString FormatBytes(StringId id, long long bytes) {
  // Loads the text for id and puts the decimal byte count in place of its first "%ld", so a text
  // "A %ld B" with 1234567 becomes "A 1234567 B". A text without "%ld" is returned unchanged.
  // Replacing by hand keeps the whole 64-bit value whatever width long has.
  std::string text(LoadString(id));
  const size_t at = text.find("%ld");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(bytes));
  return qs(text);
}

// A preview static of the box size.
ui::CImageStatic* MakeStatic(QWidget* parent, int id, int w, int h, QObject* filter) {
  // Each preview static carries its control id as object name and the page as event filter, so a
  // mouse press on it reaches the page's eventFilter, which maps it back to an id.
  auto* s = new ui::CImageStatic(parent);
  s->setObjectName(QString::number(id));
  s->setFixedSize(w, h);
  s->installEventFilter(filter);
  return s;
}

// The button's id inside the group is the position index, not the control id, so checkedId() and
// idClicked give 0-based indexes that the pages compare with rotation, trim mode, colour mode or
// count index.
QRadioButton* MakeRadio(QWidget* parent, QButtonGroup* group, int id, const char* text, int index) {
  auto* r = new QRadioButton(QString::fromUtf8(text), parent);
  r->setObjectName(QString::number(id));
  group->addButton(r, index);
  return r;
}

// Checks the button at index, or, when there is none (for example -1), unchecks whatever is
// checked. An exclusive group will not let its checked button be switched off, so exclusivity is
// dropped for that one call and restored.
void CheckRadio(QButtonGroup* group, int index) {
  if (QAbstractButton* b = group->button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* c = group->checkedButton()) {
    group->setExclusive(false);
    c->setChecked(false);
    group->setExclusive(true);
  }
}

// A null picture clears the static, so a preview that failed to render shows nothing rather than
// an older picture.
template <class P>
void Show(ui::CImageStatic* s, const P& picture) {
  if (picture)
    s->SetImagePromoted(picture.get());
  else
    s->SetImage(nullptr);
}

}  // namespace

// --- page base ---------------------------------------------------------------------

CPropPage::CPropPage(int id, CImagePropSheet& sheet) : QWidget(nullptr), sheet_(sheet), id_(id) {
  // Like each control, the page is named by its dialog id.
  setObjectName(QString::number(id));
}

// The help id depends on the page id and on how many pages the sheet holds, so the same page can
// map to different help in the item sheet and in the group sheet.
bool CPropPage::OnCommandHelp() { return sheet_.ShowHelp(PageHelpId(PageId(), sheet_.GetPageCount())); }

// F1 is consumed only when a router took it; without one the key goes on to QWidget like any
// other.
void CPropPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && OnCommandHelp()) return;
  QWidget::keyPressEvent(event);
}

// --- information page ----------------------------------------------------------------

CInfoPropPage::CInfoPropPage(CImagePropSheet& sheet) : CPropPage(kInfoPageId, sheet) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* title_label = new QLabel(QStringLiteral("タイトル(&T)"), this);
  grid->addWidget(title_label, 0, 0);
  m_editTitle = new QLineEdit(this);
  title_label->setBuddy(m_editTitle);
  m_editTitle->setObjectName(QString::number(IDC_TITLE_EDIT));
  grid->addWidget(m_editTitle, 0, 1);
  // Rows 1 to 4 under the title row; fields_ keeps the same order as ids, which Field relies on.
  const char* labels[4] = {"場所", "画像形式", "ファイルサイズ", "画像サイズ"};
  const int ids[4] = {IDC_PATH, IDC_FORMAT, IDC_FILE_SIZE, IDC_PIXEL_SIZE};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i + 1, 0, Qt::AlignTop);
    fields_[i] = new QLabel(this);
    fields_[i]->setObjectName(QString::number(ids[i]));
    fields_[i]->setWordWrap(true);
    fields_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(fields_[i], i + 1, 1);
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);

  // Without an item the four fields stay empty and the title edit blank.
  const CPhotoItem* item = sheet_.m_pItem;
  if (item == nullptr) return;
  fields_[0]->setText(qs(item->GetPath()));
  fields_[1]->setText(qs(item->GetTypeName()));
  m_editTitle->setText(qs(item->GetTitle()));
  // A negative byte count is shown as unknown.
  const long long bytes = GetFileByteSize(item->GetPath());
  fields_[2]->setText(bytes < 0 ? qs(LoadString(IDS_UNKNOWN))
                                : qs(FormatString(IDS_BYTES, {std::to_string(bytes)})));
  // The pixel size reads as unknown only when both sides are negative; one negative side is still
  // formatted.
  fields_[3]->setText(item->SourceWidth() < 0 && item->SourceHeight() < 0
                          ? qs(LoadString(IDS_UNKNOWN))
                          : qs(FormatString(IDS_PIXEL_SIZE, {std::to_string(item->SourceWidth()),
                                                             std::to_string(item->SourceHeight())})));
}

// Looks the label up by position in the same id order the constructor used; any other id gives
// null.
QLabel* CInfoPropPage::Field(int id) const {
  const int ids[4] = {IDC_PATH, IDC_FORMAT, IDC_FILE_SIZE, IDC_PIXEL_SIZE};
  for (int i = 0; i < 4; ++i)
    if (ids[i] == id) return fields_[i];
  return nullptr;
}

// Only the title is written back, and only when there is an item.
void CInfoPropPage::OnOK() {
  if (sheet_.m_pItem) sheet_.m_pItem->SetTitle(m_editTitle->text().toStdString());
}

// --- colour page -----------------------------------------------------------------------

CColorPropPage::CColorPropPage(CImagePropSheet& sheet) : CPropPage(kColorPageId, sheet) {
  const CConvertSettings& s = *sheet_.m_pSettings;
  m_nTargetWidth = s.target_width;
  m_nTargetHeight = s.target_height;
  int w, h;
  PreviewBox(m_nTargetWidth, m_nTargetHeight, &w, &h);
  CPhotoItem* item = sheet_.m_pItem;
  // One effect word per colour mode; these defaults stand when there is no item, otherwise the
  // item's own words replace them. m_words then tracks the words with the current mode taken from
  // the settings.
  int words[kColorModeCount] = {3, 7, 5, 5, 5};
  if (item) std::copy(std::begin(item->effects), std::end(item->effects), words);
  m_words = EffectWords(words, s.color_mode);

  auto* layout = new QGridLayout(this);
  m_level = new QButtonGroup(this);
  m_sharpen = new QButtonGroup(this);
  m_dither = new QButtonGroup(this);
  m_modes = new QButtonGroup(this);
  // Each option row names its group, its two preview ids and two radio ids. m_statics is indexed
  // by id minus IDC_DITHER_OFF, so all seven preview ids, the result's included, lie in one run
  // from IDC_DITHER_OFF to IDC_SHARPEN_ON.
  struct Option {
    const char* title;
    QButtonGroup* group;
    int off_static, on_static, off_radio, on_radio;
    const char *off_text, *on_text;
  } options[3] = {
      {"自動レベル補正 <A>", m_level, IDC_LEVEL_OFF, IDC_LEVEL_ON, IDC_LEVEL_OFF_RADIO, IDC_LEVEL_ON_RADIO,
       "なし(&N)", "あり(&A)"},
      {"輪郭強調 <B>", m_sharpen, IDC_SHARPEN_OFF, IDC_SHARPEN_ON, IDC_SHARPEN_OFF_RADIO,
       IDC_SHARPEN_ON_RADIO, "なし(&U)", "あり(&S)"},
      {"減色方法 <C>", m_dither, IDC_DITHER_OFF, IDC_DITHER_ON, IDC_DITHER_OFF_RADIO, IDC_DITHER_ON_RADIO,
       "ディザなし(&T)", "ディザあり(&D)"},
  };
  for (int i = 0; i < 3; ++i) {
    const Option& o = options[i];
    auto* box = new QGroupBox(QString::fromUtf8(o.title), this);
    auto* g = new QGridLayout(box);
    m_statics[o.off_static - IDC_DITHER_OFF] = MakeStatic(box, o.off_static, w, h, this);
    m_statics[o.on_static - IDC_DITHER_OFF] = MakeStatic(box, o.on_static, w, h, this);
    g->addWidget(m_statics[o.off_static - IDC_DITHER_OFF], 0, 0, Qt::AlignCenter);
    g->addWidget(m_statics[o.on_static - IDC_DITHER_OFF], 0, 1, Qt::AlignCenter);
    g->addWidget(MakeRadio(box, o.group, o.off_radio, o.off_text, 0), 1, 0, Qt::AlignCenter);
    g->addWidget(MakeRadio(box, o.group, o.on_radio, o.on_text, 1), 1, 1, Qt::AlignCenter);
    // Level goes at (0,0), sharpen at (0,1), dither at (1,0); the result box takes (1,1).
    layout->addWidget(box, i / 2, i % 2);
    // A click on any option radio re-reads all three groups into the words and redraws only the
    // result, since the option previews depend on the mode, not on the bits.
    connect(o.group, &QButtonGroup::idClicked, this, [this] {
      ReadOptionRadios();
      RenderResult();
    });
  }
  auto* result = new QGroupBox(QStringLiteral("変換結果 <A> + <B> + <C>"), this);
  auto* rg = new QHBoxLayout(result);
  m_statics[IDC_COLOR_RESULT - IDC_DITHER_OFF] = MakeStatic(result, IDC_COLOR_RESULT, w, h, this);
  rg->addWidget(m_statics[IDC_COLOR_RESULT - IDC_DITHER_OFF], 0, Qt::AlignCenter);
  auto* modes = new QVBoxLayout;
  const int mode_ids[kColorModeCount] = {IDC_MODE_BILEVEL, IDC_MODE_GREY4, IDC_MODE_GREY16, IDC_MODE_332,
                                         IDC_MODE_ADAPTIVE};
  const char* mode_texts[kColorModeCount] = {"2階調白黒(&2)", "4階調グレー(&4)", "16階調グレー(&W)",
                                             "256色カラー(&C)", "4096色カラー(&F)"};
  for (int m = 0; m < kColorModeCount; ++m)
    modes->addWidget(MakeRadio(result, m_modes, mode_ids[m], mode_texts[m], m));
  rg->addLayout(modes);
  layout->addWidget(result, 1, 1);
  connect(m_modes, &QButtonGroup::idClicked, this, [this](int m) { SelectMode(m); });

  // The mode radio and option radios are set from the words before anything renders; the source is
  // loaded next, and both renders run even when loading failed, m_bSource recording the outcome.
  CheckRadio(m_modes, m_words.mode());
  SetOptionRadios();
  // Without an item the data folder's "default.jpg" is previewed unrotated.
  const std::string path = item ? item->GetPath() : sheet_.services.data_folder + "default.jpg";
  m_bSource = LoadPreviewSource(path, m_nTargetWidth, m_nTargetHeight, item ? item->rotation : 0, m_source);
  RenderOptionPreviews();
  RenderResult();
  // In the single-item sheet the colour mode cannot be changed here: only the current mode's radio
  // stays enabled.
  if (sheet_.m_nCaptionId == IDS_PROPERTIES)
    for (int m = 0; m < kColorModeCount; ++m) m_modes->button(m)->setEnabled(m == m_words.mode());
}

// The range includes IDC_COLOR_RESULT, so the result static is returned too.
ui::CImageStatic* CColorPropPage::Preview(int id) const {
  return id >= IDC_DITHER_OFF && id <= IDC_SHARPEN_ON ? m_statics[id - IDC_DITHER_OFF] : nullptr;
}

// Radio index 1 means the bit is set, 0 that it is clear.
void CColorPropPage::SetOptionRadios() {
  CheckRadio(m_level, m_words.bit(EFFECT_AUTO_LEVEL) ? 1 : 0);
  CheckRadio(m_sharpen, m_words.bit(EFFECT_SHARPEN) ? 1 : 0);
  CheckRadio(m_dither, m_words.bit(EFFECT_DITHER) ? 1 : 0);
}

// A group with nothing checked (checkedId -1) reads as off.
void CColorPropPage::ReadOptionRadios() {
  m_words.SetBit(EFFECT_AUTO_LEVEL, m_level->checkedId() == 1);
  m_words.SetBit(EFFECT_SHARPEN, m_sharpen->checkedId() == 1);
  m_words.SetBit(EFFECT_DITHER, m_dither->checkedId() == 1);
}

// The six option previews are rendered for the current mode from the loaded source.
void CColorPropPage::RenderOptionPreviews() {
  OptionPreviews o = qtv::RenderOptionPreviews(m_source, *sheet_.m_pSettings, m_words.mode());
  Show(Preview(IDC_LEVEL_OFF), o.level_off);
  Show(Preview(IDC_LEVEL_ON), o.level_on);
  Show(Preview(IDC_SHARPEN_OFF), o.sharpen_off);
  Show(Preview(IDC_SHARPEN_ON), o.sharpen_on);
  Show(Preview(IDC_DITHER_OFF), o.no_dither);
  Show(Preview(IDC_DITHER_ON), o.dither);
}

// Works on a copy, so the document's settings keep their colour mode while the page edits another.
void CColorPropPage::RenderResult() {
  // The result is shown in the colour mode being edited.
  CConvertSettings settings = *sheet_.m_pSettings;
  settings.color_mode = m_words.mode();
  Show(Preview(IDC_COLOR_RESULT), qtv::RenderResult(m_source, settings, m_words.current()));
}

// The radio is checked first so that a call not coming from a click shows the same state; when
// SetMode reports false, the radios and previews are left as they were.
void CColorPropPage::SelectMode(int mode) {
  CheckRadio(m_modes, mode);
  if (!m_words.SetMode(mode)) return;
  SetOptionRadios();
  RenderOptionPreviews();
  RenderResult();
}

// Maps each option preview to its group, radio index and effect bit: the bit is set from the
// index, the radios are refreshed from the words and the result is redrawn. An id not in the table
// does nothing.
void CColorPropPage::ClickPreview(int id) {
  struct Click {
    int id;
    QButtonGroup* group;
    int index, bit;
  } clicks[] = {
      {IDC_LEVEL_OFF, m_level, 0, EFFECT_AUTO_LEVEL},  {IDC_LEVEL_ON, m_level, 1, EFFECT_AUTO_LEVEL},
      {IDC_SHARPEN_OFF, m_sharpen, 0, EFFECT_SHARPEN}, {IDC_SHARPEN_ON, m_sharpen, 1, EFFECT_SHARPEN},
      {IDC_DITHER_OFF, m_dither, 0, EFFECT_DITHER},    {IDC_DITHER_ON, m_dither, 1, EFFECT_DITHER}};
  for (const Click& c : clicks)
    if (c.id == id) {
      m_words.SetBit(c.bit, c.index == 1);
      SetOptionRadios();
      RenderResult();
    }
}

// Presses on the six option previews are consumed; a press on the result static, or any other
// event, goes on to the base filter.
bool CColorPropPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress)
    for (int id = IDC_DITHER_OFF; id <= IDC_SHARPEN_ON; ++id)
      if (watched == m_statics[id - IDC_DITHER_OFF] && id != IDC_COLOR_RESULT) {
        ClickPreview(id);
        return true;
      }
  return CPropPage::eventFilter(watched, event);
}

// The words reach the item only here, on OK, so Cancel leaves its effects untouched.
void CColorPropPage::OnOK() {
  if (sheet_.m_pItem) m_words.Store(sheet_.m_pItem->effects);
}

// Same help rule as the base page.
bool CColorPropPage::OnCommandHelp() { return sheet_.ShowHelp(PageHelpId(PageId(), sheet_.GetPageCount())); }

// --- size page -----------------------------------------------------------------------------

namespace {
// Position i in this table matches m_statics[i]: the four rotation previews first, then the four
// trim previews.
constexpr int kSizeStaticIds[8] = {
    IDC_ROTATE_PREVIEW_0, IDC_ROTATE_PREVIEW_0 + 1, IDC_ROTATE_PREVIEW_0 + 2, IDC_ROTATE_PREVIEW_0 + 3,
    IDC_TRIM_PREVIEW_0,   IDC_TRIM_PREVIEW_0 + 1,   IDC_TRIM_PREVIEW_0 + 2,   IDC_TRIM_PREVIEW_0 + 3};
}

CSizePropPage::CSizePropPage(CImagePropSheet& sheet) : CPropPage(kSizePageId, sheet) {
  const CConvertSettings& s = *sheet_.m_pSettings;
  CPhotoItem* item = sheet_.m_pItem;
  m_nColorMode = s.color_mode;
  m_strPath = item ? item->GetPath() : std::string();
  m_nTargetWidth = s.target_width;
  m_nTargetHeight = s.target_height;
  // An item's size is used only when not negative; otherwise 96 by 72 stands in, as it does
  // without an item.
  m_nSourceWidth = item && item->SourceWidth() >= 0 ? item->SourceWidth() : 96;
  m_nSourceHeight = item && item->SourceHeight() >= 0 ? item->SourceHeight() : 72;
  int w, h;
  PreviewBox(m_nTargetWidth, m_nTargetHeight, &w, &h);

  auto* layout = new QVBoxLayout(this);
  auto* rotate = new QGroupBox(QStringLiteral("回転"), this);
  auto* rg = new QGridLayout(rotate);
  m_rotate = new QButtonGroup(this);
  const char* rotate_texts[4] = {"0°(&1)", "90°(&2)", "180°(&3)", "270°(&4)"};
  for (int i = 0; i < 4; ++i) {
    m_statics[i] = MakeStatic(rotate, IDC_ROTATE_PREVIEW_0 + i, w, h, this);
    rg->addWidget(m_statics[i], 0, i, Qt::AlignCenter);
    rg->addWidget(MakeRadio(rotate, m_rotate, IDC_ROTATE_RADIO_0 + i, rotate_texts[i], i), 1, i,
                  Qt::AlignCenter);
  }
  layout->addWidget(rotate);
  auto* trim = new QGroupBox(QStringLiteral("切り取り"), this);
  auto* tg = new QGridLayout(trim);
  m_trim = new QButtonGroup(this);
  const char* trim_texts[4] = {"全体(&A)", "余白なし(&B)", "変形(&C)", "範囲(&D)"};
  for (int i = 0; i < 4; ++i) {
    m_statics[4 + i] = MakeStatic(trim, IDC_TRIM_PREVIEW_0 + i, w, h, this);
    tg->addWidget(m_statics[4 + i], 0, i, Qt::AlignCenter);
    tg->addWidget(MakeRadio(trim, m_trim, IDC_TRIM_RADIO_0 + i, trim_texts[i], i), 1, i, Qt::AlignCenter);
  }
  m_btnRange = new QPushButton(QStringLiteral("..."), trim);
  m_btnRange->setObjectName(QString::number(IDC_TRIM_RANGE));
  m_btnRange->setFixedWidth(32);
  tg->addWidget(m_btnRange, 1, 4);
  layout->addWidget(trim);
  layout->addStretch(1);

  // The range trim cannot be chosen in the group sheet, so an item set to TRIM_RANGE there shows
  // no trim radio checked (index -1), and OnOK keeps TRIM_RANGE.
  int trim_index = item ? item->trim_mode : TRIM_WHOLE;
  if (trim_index == TRIM_RANGE && sheet_.m_nGroupFlag) trim_index = -1;
  CheckRadio(m_trim, trim_index);
  CheckRadio(m_rotate, item ? item->rotation : 0);
  // Sets m_nRotation and the turned size before BuildTrimPreviews reads them at the end of the
  // constructor.
  GetRotation();
  // In the group sheet the range preview, its radio and the range button are disabled;
  // ClickPreview checks the preview's enabled state for the same reason.
  if (sheet_.m_nGroupFlag) {
    m_statics[4 + TRIM_RANGE]->setEnabled(false);
    m_trim->button(TRIM_RANGE)->setEnabled(false);
    m_btnRange->setEnabled(false);
  }
  // Only the trim previews depend on the rotation, so they are rebuilt when the checked turn
  // actually changed; the rotation previews are built once.
  connect(m_rotate, &QButtonGroup::idClicked, this, [this](int) {
    const int before = m_nRotation;
    if (GetRotation() != before) BuildTrimPreviews();
  });
  connect(m_btnRange, &QPushButton::clicked, this, &CSizePropPage::OnTrimRange);
  BuildRotatePreviews();
  BuildTrimPreviews();
}

ui::CImageStatic* CSizePropPage::Preview(int id) const {
  for (int i = 0; i < 8; ++i)
    if (kSizeStaticIds[i] == id) return m_statics[i];
  return nullptr;
}

// With no rotation radio checked, or an index outside 0..3, the rotation reads as 0; the turned
// source size is recomputed on every call.
int CSizePropPage::GetRotation() {
  const int index = m_rotate->checkedId();
  m_nRotation = index >= 0 && index <= 3 ? index : 0;
  RotatedSize(m_nSourceWidth, m_nSourceHeight, m_nRotation, &m_nRotatedWidth, &m_nRotatedHeight);
  return m_nRotation;
}

// The previews are shown even when building reports failure; the result only tells the caller
// whether it succeeded.
bool CSizePropPage::BuildRotatePreviews() {
  RotatePreviews r;
  const bool ok = qtv::BuildRotatePreviews(m_strPath, m_nTargetWidth, m_nTargetHeight, m_nColorMode, r);
  for (int i = 0; i < 4; ++i) Show(m_statics[i], r.turned[i]);
  return ok;
}

// Uses the current rotation, the turned size and the sheet's crop range being edited, not the
// item's stored one.
bool CSizePropPage::BuildTrimPreviews() {
  TrimPreviews t;
  const bool ok =
      qtv::BuildTrimPreviews(m_strPath, m_nRotation, m_nRotatedWidth, m_nRotatedHeight, m_nTargetWidth,
                             m_nTargetHeight, m_nColorMode, sheet_.m_trimRange, t);
  for (int i = 0; i < kTrimModeCount; ++i) Show(m_statics[4 + i], t.mode[i]);
  return ok;
}

// A click on the turn already checked does nothing; another turn is checked and the trim previews
// rebuilt. A click on a disabled trim preview is ignored, and a trim click changes only the radio,
// since the previews do not depend on the chosen mode.
void CSizePropPage::ClickPreview(int id) {
  if (id >= IDC_ROTATE_PREVIEW_0 && id <= IDC_ROTATE_PREVIEW_0 + 3) {
    const int index = id - IDC_ROTATE_PREVIEW_0;
    if (m_rotate->checkedId() == index) return;
    CheckRadio(m_rotate, index);
    GetRotation();
    BuildTrimPreviews();
  } else if (id >= IDC_TRIM_PREVIEW_0 && id <= IDC_TRIM_PREVIEW_0 + 3) {
    if (!Preview(id)->isEnabled()) return;
    CheckRadio(m_trim, id - IDC_TRIM_PREVIEW_0);
  }
}

// Every press on one of the eight previews is consumed after being handled.
bool CSizePropPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress)
    for (int i = 0; i < 8; ++i)
      if (watched == m_statics[i]) {
        ClickPreview(kSizeStaticIds[i]);
        return true;
      }
  return CPropPage::eventFilter(watched, event);
}

// Needs an item for its source size. The dialog edits a copy of the sheet's range; only when it is
// accepted is the range copied back, TRIM_RANGE checked and the trim previews rebuilt.
void CSizePropPage::OnTrimRange() {
  CPhotoItem* item = sheet_.m_pItem;
  if (item == nullptr) return;
  CTrimDlg dlg(sheet_.services.profile, this);
  dlg.m_strPath = m_strPath;
  dlg.m_nRotation = m_nRotation;
  dlg.m_nColorMode = m_nColorMode;
  dlg.m_range = sheet_.m_trimRange;
  dlg.m_nTargetWidth = m_nTargetWidth;
  dlg.m_nTargetHeight = m_nTargetHeight;
  dlg.m_nSourceWidth = item->SourceWidth();
  dlg.m_nSourceHeight = item->SourceHeight();
  // The help callback captures this page, which outlives the dialog, since the dialog ends with
  // this function.
  if (sheet_.services.help) dlg.onHelp = [this](uint32_t id) { sheet_.ShowHelp(id); };
  ui::ExecModalRunner exec;
  // Without a runner from the services the local ExecModalRunner runs the dialog.
  ui::ModalRunner& runner = sheet_.services.runner ? *sheet_.services.runner : exec;
  if (runner.Run(dlg) != QDialog::Accepted) return;
  CheckRadio(m_trim, TRIM_RANGE);
  sheet_.m_trimRange = dlg.m_range;
  BuildTrimPreviews();
}

// The rotation always comes from the radios. The trim mode is written when a radio is checked;
// with none checked, only the group sheet writes TRIM_RANGE, otherwise the item's mode stays.
void CSizePropPage::OnOK() {
  CPhotoItem* item = sheet_.m_pItem;
  if (item == nullptr) return;
  item->rotation = GetRotation();
  const int trim = m_trim->checkedId();
  if (trim >= 0)
    item->trim_mode = trim;
  else if (sheet_.m_nGroupFlag)
    item->trim_mode = TRIM_RANGE;
}

bool CSizePropPage::OnCommandHelp() { return sheet_.ShowHelp(PageHelpId(PageId(), sheet_.GetPageCount())); }

// --- palette page ---------------------------------------------------------------------------

CPalettePropPage::CPalettePropPage(CImagePropSheet& sheet) : CPropPage(kPalettePageId, sheet) {
  auto* layout = new QGridLayout(this);
  m_count = new QButtonGroup(this);
  const char* texts[8] = {"256色(&1)", "128色(&2)", "64色(&3)", "32色(&4)",
                          "16色(&5)",  "8色(&6)",   "4色(&7)",  "2色(&8)"};
  // Radio i stands for 256 >> i colours: i = 3 gives 32, i = 7 gives 2.
  for (int i = 0; i < 8; ++i) {
    auto* cell = new QVBoxLayout;
    m_statics[i] = MakeStatic(this, IDC_PALETTE_PREVIEW_0 + i, 96, 72, this);
    cell->addWidget(m_statics[i], 0, Qt::AlignCenter);
    cell->addWidget(MakeRadio(this, m_count, IDC_PALETTE_RADIO_0 + i, texts[i], i), 0, Qt::AlignCenter);
    m_texts[i] = new QLabel(this);
    m_texts[i]->setObjectName(QString::number(IDC_PALETTE_SIZE_0 + i));
    m_texts[i]->setAlignment(Qt::AlignCenter);
    cell->addWidget(m_texts[i]);
    layout->addLayout(cell, i / 4, i % 4);
  }
  CPhotoItem* item = sheet_.m_pItem;
  // Without an item no count radio is checked and the previews stay empty.
  CheckRadio(m_count, item ? item->color_count_index : -1);
  if (item == nullptr) return;
  // F is converted with -1, -1 and P at the 96 by 72 preview size; if either conversion fails, no
  // preview or size is shown and sizes_ stays all zero.
  PseudoPtr F(item->ConvertForSize(-1, -1));
  PseudoPtr P(item->ConvertForSize(96, 72));
  if (!F || !P) return;
  const CConvertSettings& s = *sheet_.m_pSettings;
  const std::string temp = sheet_.services.temp_folder;
  const PictureWriter writer = PagePictureWriter(s.device);
  // Each measurement passes the picture, the device's picture writer and the temporary folder to
  // MeasureFileSize.
  auto measure = [&](const dPseudoImage* p) { return MeasureFileSize(p, writer, temp); };
  for (int i = 0; i < 8; ++i) {
    PalettePreview pp = BuildPalettePreview(F.get(), P.get(), 256 >> i, s, measure);
    Show(m_statics[i], pp.shown);
    // A count without a measured size keeps a blank label and a zero in sizes_.
    if (!pp.has_size) continue;
    sizes_[i] = pp.size;
    m_texts[i]->setText(FormatBytes(IDS_LONG_BYTES, pp.size));
  }
}

ui::CImageStatic* CPalettePropPage::Preview(int id) const {
  return id >= IDC_PALETTE_PREVIEW_0 && id < IDC_PALETTE_PREVIEW_0 + 8 ? m_statics[id - IDC_PALETTE_PREVIEW_0]
                                                                       : nullptr;
}
QLabel* CPalettePropPage::SizeText(int id) const {
  return id >= IDC_PALETTE_SIZE_0 && id < IDC_PALETTE_SIZE_0 + 8 ? m_texts[id - IDC_PALETTE_SIZE_0] : nullptr;
}

// A press on a preview checks the matching count radio and is consumed.
bool CPalettePropPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress)
    for (int i = 0; i < 8; ++i)
      if (watched == m_statics[i]) {
        CheckRadio(m_count, i);
        return true;
      }
  return CPropPage::eventFilter(watched, event);
}

// With no count radio checked the item's index is left as it was.
void CPalettePropPage::OnOK() {
  if (sheet_.m_pItem && m_count->checkedId() >= 0) sheet_.m_pItem->color_count_index = m_count->checkedId();
}

// --- sheet ------------------------------------------------------------------------------------

CImagePropSheet::CImagePropSheet(CPhotoItem* item, CConvertSettings* settings, bool group,
                                 StringId caption_id, const PropSheetServices& services_in, QWidget* parent,
                                 int first_page)
    : QDialog(parent),
      m_pItem(item),
      m_pSettings(settings),
      m_nGroupFlag(group ? 1 : 0),
      m_nCaptionId(caption_id),
      services(services_in) {
  setWindowTitle(qs(LoadString(caption_id)));
  // The crop range is copied so the size page and the crop dialog edit the sheet's copy; the item
  // gets it back only in accept.
  if (item) m_trimRange = item->trim;
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  // SheetPages decides which pages appear and in what order; the pointer of a page not built stays
  // null.
  for (int id : SheetPages(group, caption_id, settings->color_mode)) {
    switch (id) {
      case kInfoPageId:
        info_ = new CInfoPropPage(*this);
        tabs_->addTab(info_, QStringLiteral("画像情報"));
        break;
      case kColorPageId:
        color_ = new CColorPropPage(*this);
        tabs_->addTab(color_, QStringLiteral("カラー変換設定"));
        break;
      case kSizePageId:
        size_ = new CSizePropPage(*this);
        tabs_->addTab(size_, QStringLiteral("サイズ変換設定"));
        break;
      case kPalettePageId:
        palette_ = new CPalettePropPage(*this);
        tabs_->addTab(palette_, QStringLiteral("減色設定"));
        break;
    }
  }
  // A first page outside the tab range is ignored, leaving the first tab current.
  if (first_page >= 0 && first_page < tabs_->count()) tabs_->setCurrentIndex(first_page);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

int CImagePropSheet::GetPageCount() const { return tabs_->count(); }

// The cast holds because only CPropPage widgets are ever added as tabs.
CPropPage* CImagePropSheet::Page(int index) const { return static_cast<CPropPage*>(tabs_->widget(index)); }

// Gives null when the sheet holds no page with that id.
CPropPage* CImagePropSheet::PageById(int id) const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (Page(i)->PageId() == id) return Page(i);
  return nullptr;
}

bool CImagePropSheet::ShowHelp(uint32_t id) const {
  if (services.help == nullptr) return false;
  services.help->ShowHelp(id, platform::HelpCommand::context);
  return true;
}

// Only an unmodified F1 is taken, and only when the current page's help reached a router;
// otherwise the key goes to QDialog.
void CImagePropSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && tabs_->currentIndex() >= 0 &&
      Page(tabs_->currentIndex())->OnCommandHelp())
    return;
  QDialog::keyPressEvent(event);
}

// Every page writes its part in tab order; the sheet's crop range is written afterwards and only
// when a size page exists, so a sheet without one leaves the item's range as it was.
void CImagePropSheet::accept() {
  for (int i = 0; i < tabs_->count(); ++i) Page(i)->OnOK();
  if (m_pItem && size_) m_pItem->trim = m_trimRange;
  QDialog::accept();
}

}  // namespace qtv
