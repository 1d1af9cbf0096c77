// The Qt Gui piece of the image model: vImage::draw and vImage::composite
// onto a QImage. RGB32 and ARGB32(_Premultiplied) images are 32-bit targets,
// Indexed8 images 8-bit targets whose colour table is the realised palette;
// other formats draw nothing.
#include "vimage_qt.h"

#include <QImage>
#include <QList>

// Describes a QImage as a vDevice over the QImage's own pixel rows. A null image or an unlisted
// format gives format none, which composite turns away.
vDevice v_device_of(QImage& target) {
  vDevice d;
  if (target.isNull()) return d;
  switch (target.format()) {
    case QImage::Format_RGB32:
      d.format = vDevice::rgb32;
      break;
    case QImage::Format_ARGB32:
      d.format = vDevice::argb32;
      break;
    case QImage::Format_ARGB32_Premultiplied:
      d.format = vDevice::argb32_premultiplied;
      break;
    case QImage::Format_Indexed8:
      d.format = vDevice::indexed8;
      break;
    default:
      return d;
  }
  d.bits = target.bits();  // detaches a shared image
  d.stride = target.bytesPerLine();
  d.width = target.width();
  d.height = target.height();
  if (d.format == vDevice::indexed8) {
    const QList<QRgb> table = target.colorTable();
    // The colour table is copied, so realize_palette can replace it. v_apply_device writes it
    // back.
    d.colours.assign(table.begin(), table.end());
  }
  return d;
}

void v_apply_device(QImage& target, const vDevice& device) {
  // Only an 8-bit target whose table was changed by a realised palette gets a new colour table.
  // Pixels were already written into the target's rows.
  if (device.format != vDevice::indexed8 || !device.colours_changed) return;
  target.setColorTable(QList<QRgb>(device.colours.begin(), device.colours.end()));
}

void vImage::draw(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y,
                  bool centre, int mode, bool opaque, const CPalette* palette) const {
  // Wraps the target, draws into its rows, then writes back any changed colour table.
  vDevice device = v_device_of(target);
  draw(device, left, top, right, bottom, offset_x, offset_y, centre, mode, opaque, palette);
  v_apply_device(target, device);
}

void vImage::composite(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y,
                       bool opaque, float scale_x, float scale_y, const CPalette* palette) const {
  vDevice device = v_device_of(target);
  composite(device, left, top, right, bottom, offset_x, offset_y, opaque, scale_x, scale_y, palette);
  v_apply_device(target, device);
}

// Wraps the DIB's rows in a QImage without copying them, so the view is only usable while the
// DIB's bits live. Depth 4 and other unlisted depths give a null QImage.
QImage v_dib_view(kexDib& dib) {
  if (dib.empty()) return QImage();
  QImage::Format format;
  switch (dib.depth()) {
    case 1:
      format = QImage::Format_Mono;
      break;
    case 8:
      format = QImage::Format_Indexed8;
      break;
    case 32:
      format = QImage::Format_ARGB32;
      break;
    default:
      return QImage();
  }
  QImage view(dib.bits(), dib.width(), dib.height(), dib.stride(), format);
  // 1- and 8-bit DIBs get their palette as the colour table, color_count entries long.
  if (dib.depth() <= 8) view.setColorTable(QList<QRgb>(dib.palette(), dib.palette() + dib.color_count()));
  return view;
}
