// preview_dialog.h - the open dialog with a preview pane.
//
// CPreviewFileDialog is a non-native QFileDialog (the native one takes no
// extra controls) with a pane on its right: the picture of the file named
// in the file-name field (the first one when several are selected), its
// pixel size under it and the check box "プレビュー(&P)" that turns the
// preview on and off. CPreviewStatic is the pane: it loads the file
// through vImageHolder, shrinks it once to at most 800 pixels a side and
// draws it centred, shrunk to fit and never enlarged.
//
// Names are matched against the filters without regard to case (camera
// files end in ".JPG"). The control ids and the texts are the caller's, so
// another program can use the dialog with its own (PreviewDialogSetup).
#pragma once

#include <QFileDialog>
#include <QWidget>

#include <string>

#include "file_chooser.h"
#include "vgeneric.h"

class QCheckBox;
class QLabel;

namespace ui {

class CPreviewStatic : public QWidget {
 public:
  // Pictures larger than this on a side are shrunk once after loading.
  static constexpr int kMaxSide = 800;

  explicit CPreviewStatic(QWidget* parent = nullptr);

  // Stores the path; when enabled, loads it (redraw: repaint afterwards),
  // else only marks it not loaded.
  void SetPath(const std::string& path, bool redraw);
  void SetEnabled(bool flag);
  // Not loaded, no path.
  void Clear();
  // False unless enabled and loaded; else the size as first loaded.
  bool GetImageSize(int& width, int& height) const;

  bool enabled() const { return enabled_; }
  bool loaded() const { return loaded_; }
  const std::string& path() const { return path_; }
  // The picture held (after the shrink).
  const vImageHolder& holder() const { return holder_; }
  // Loads the current path now when enabled and not loaded yet.
  void EnsureLoaded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Load(bool redraw);

  bool enabled_ = false;
  bool loaded_ = false;
  std::string path_;
  vImageHolder holder_;
  int first_width_ = 0, first_height_ = 0;
};

// The side lengths of a w x h picture shrunk to fit kMaxSide with a
// single-precision factor, each truncated but at least 1; the picture's
// own size when it fits already.
void PreviewShrinkSize(int w, int h, int& out_w, int& out_h);

struct PreviewDialogSetup {
  QString title;        // the dialog's title
  QString open_text;    // the accept button
  QString cancel_text;  // the reject button
  QString filter;       // string-table form, "name|patterns|...||"
  // Object names (the controls' ids in the caller's id header, which
  // context help reads); 0 leaves a control without one.
  int preview_id = 0, size_id = 0, check_id = 0;
};

class CPreviewFileDialog : public QFileDialog {
 public:
  CPreviewFileDialog(const PreviewDialogSetup& setup, QWidget* parent = nullptr);

  // 1 when the preview is on; the owner sets it before exec and reads it
  // afterwards.
  int m_preview = 1;

  // Runs when the dialog is first shown: the pane and the check box take
  // the preview flag.
  void OnInitDialog();
  // The file-name field or the list's current file changed: the current
  // file, when the field names it, else the first file named there, is
  // previewed when its extension is an image type, else the pane is cleared.
  void OnFileNameChange();
  void OnPreviewCheck();
  void ShowImageSize();

  // The path to preview (folder and name): the list's current file when the
  // field names it, else the field's first name; "" when it names none.
  std::string SelectedPath() const;

  CPreviewStatic* preview() const { return preview_; }
  QLabel* size_label() const { return size_; }
  QCheckBox* check_box() const { return check_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool initialised_ = false;
  QString current_;  // the list's current file, as the dialog reports it
  CPreviewStatic* preview_ = nullptr;
  QLabel* size_ = nullptr;
  QCheckBox* check_ = nullptr;
};

}  // namespace ui
