// image_size_dlg.h - the custom picture size dialog (111 "画像サイズの設定").
//
// Width and height 1..32767 with spin buttons; with "縦横比を固定する(&A)" on
// (the default) typing one side, or stepping it with the spin buttons, sets
// the other by the ratio the dialog opened with (or took when the box was
// switched on). An update written by one side's handler never runs the
// other's, and an edit that Qt reads back (Enter pressed in it, or the edit
// left) runs none: working a side out again from the other would not give
// its shown value back (the rule rounds up), so OK applies what the two
// edits show. The caller sets m_nWidth and m_nHeight, runs the dialog and
// reads them after OK.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

#include <QSpinBox>

class QCheckBox;
class QLineEdit;

namespace qtv {

// A spin box whose edit can be watched for typing and whose steps (spin
// buttons, arrow and page keys, wheel) are reported apart from the value
// changes Qt makes when it reads the edit back.
class CSizeSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  QLineEdit* lineEdit() const { return QSpinBox::lineEdit(); }
  std::function<void()> onStep;
  void stepBy(int steps) override {
    QSpinBox::stepBy(steps);
    if (onStep) onStep();
  }
};

class CImageSizeDlg : public QDialog {
 public:
  static constexpr int IDD = 111;

  explicit CImageSizeDlg(QWidget* parent = nullptr);

  uint32_t m_nWidth = 96;
  uint32_t m_nHeight = 72;
  bool m_bKeepAspect = true;
  float m_fRatio = 1.0f;
  std::function<void(uint32_t)> onHelp;

  CSizeSpinBox* WidthEdit() const { return m_spinWidth; }    // 1033 with 1058
  CSizeSpinBox* HeightEdit() const { return m_spinHeight; }  // 1027 with 1057
  QCheckBox* KeepAspectBox() const { return m_check; }       // 1020
  void setVisible(bool visible) override;
  void accept() override;

 private:
  void OnInitDialog();
  // Reads both edits (a typed text that is no number reads as 0).
  void ReadValues();
  void WriteValues();
  void OnWidthChanged();
  void OnHeightChanged();

  CSizeSpinBox* m_spinWidth;
  CSizeSpinBox* m_spinHeight;
  QCheckBox* m_check;
  bool m_bUpdating = false;
  bool m_bInitialised = false;
};

}  // namespace qtv
