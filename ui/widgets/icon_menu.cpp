// icon_menu.cpp - the owner-drawn icon menu: its style's metrics and drawing,
// the pop-ups, and menus built from the program's templates.
#include "icon_menu.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace ui {

// ---------------------------------------------------------------- style

IconMenuStyle::IconMenuStyle(IconMenuLook look) : look_(std::move(look)) {}

// A positive menuHeight in the look wins; otherwise the row is the font's line height plus 6, so a
// font 13 pixels high gives rows of 19.
int IconMenuStyle::menuHeight(const QFont& font) const {
  return look_.menuHeight > 0 ? look_.menuHeight : QFontMetrics(font).height() + 6;
}

int IconMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    // Three pixels matches the three one-pixel rings PE_FrameMenu draws, and the zero margins
    // below put the items right against the innermost ring.
    case PM_MenuPanelWidth:
      return 3;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QSize IconMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
  const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (type != CT_MenuItem || !mi) return QProxyStyle::sizeFromContents(type, option, size, widget);
  const int mh = menuHeight(mi->font);
  if (mi->menuItemType == QStyleOptionMenuItem::Separator) return QSize(1, SeparatorHeight(mh));
  const QFontMetrics fm(mi->font);
  // The whole text is measured, TAB and accelerator included, and the icon column counts twice
  // (see MeasureMenuItem).
  QSize s = MeasureMenuItem(fm.horizontalAdvance(mi->text), !mi->icon.isNull(), look_.iconSize, mh);
  // The menu adds the widest text after a TAB to every item by itself.
  const qsizetype tab = mi->text.indexOf(QLatin1Char('\t'));
  if (tab >= 0) s.rwidth() -= fm.horizontalAdvance(mi->text.mid(tab + 1));
  return s;
}

namespace {

// Four one-pixel edges lying inside r, all in one colour.
void frame_rect(QPainter* p, const QRect& r, const QColor& c) {
  p->fillRect(QRect(r.x(), r.y(), r.width(), 1), c);
  p->fillRect(QRect(r.x(), r.bottom(), r.width(), 1), c);
  p->fillRect(QRect(r.x(), r.y(), 1, r.height()), c);
  p->fillRect(QRect(r.right(), r.y(), 1, r.height()), c);
}

// One-pixel 3-D frame: top and left in one colour, bottom and right in the other.
void frame_3d(QPainter* p, const QRect& r, const QColor& top_left, const QColor& bottom_right) {
  // The top and left edges stop one pixel short, so the bottom and right edges own the top-right
  // and bottom-left corners.
  p->fillRect(QRect(r.x(), r.y(), r.width() - 1, 1), top_left);
  p->fillRect(QRect(r.x(), r.y(), 1, r.height() - 1), top_left);
  p->fillRect(QRect(r.x(), r.bottom(), r.width(), 1), bottom_right);
  p->fillRect(QRect(r.right(), r.y(), 1, r.height()), bottom_right);
}

void set_pixels(QPainter* p, const std::vector<QPoint>& pixels, const QColor& c) {
  for (const QPoint& pt : pixels) p->fillRect(QRect(pt, QSize(1, 1)), c);
}

}  // namespace

// Builds an image pixel by pixel from DitherColor and draws it at r's top-left in the painter's
// own coordinates.
void IconMenuStyle::ditherFill(QPainter* p, const QRect& r) const {
  // The pattern is aligned with the device origin, as a pattern brush is.
  const QPoint origin = p->transform().map(r.topLeft());
  QImage img(r.size(), QImage::Format_RGB32);
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x)
      img.setPixel(x, y, DitherColor(origin.x() + x, origin.y() + y, look_.colors).rgb());
  p->drawImage(r.topLeft(), img);
}

void IconMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  const SysColors& c = look_.colors;
  switch (element) {
    case PE_PanelMenu:
      painter->fillRect(option->rect, c.get(COLOR_MENU));
      return;
    case PE_FrameMenu: {
      // The classic raised menu border, three pixels.
      const QRect r = option->rect;
      // Outer ring light over button text, middle ring highlight over shadow, inner ring flat in
      // the menu colour: three rings for the panel width of 3.
      frame_3d(painter, r, c.get(COLOR_3DLIGHT), c.get(COLOR_BTNTEXT));
      frame_3d(painter, r.adjusted(1, 1, -1, -1), c.get(COLOR_BTNHIGHLIGHT), c.get(COLOR_BTNSHADOW));
      frame_rect(painter, r.adjusted(2, 2, -2, -2), c.get(COLOR_MENU));
      return;
    }
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void IconMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  if (element == CE_MenuItem) {
    if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
      // Saved and restored so the pen and font drawItem sets do not leak into whatever the menu
      // paints next.
      painter->save();
      drawItem(*mi, painter);
      painter->restore();
      return;
    }
  }
  if (element == CE_MenuEmptyArea) {
    // The part of the pop-up below its last item gets the menu colour rather than the proxied
    // style's background.
    painter->fillRect(option->rect, look_.colors.get(COLOR_MENU));
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void IconMenuStyle::drawItem(const QStyleOptionMenuItem& opt, QPainter* p) const {
  const SysColors& c = look_.colors;
  const QRect r = opt.rect;
  const QColor menu = c.get(COLOR_MENU);
  // The whole row is cleared to the menu colour first; every later step draws over it.
  p->fillRect(r, menu);
  if (opt.menuItemType == QStyleOptionMenuItem::Separator) {
    if (!look_.separatorLine) return;
    // An etched line across the middle.
    const int y = r.y() + r.height() / 2;
    p->fillRect(QRect(r.x(), y, r.width(), 1), c.get(COLOR_BTNSHADOW));
    p->fillRect(QRect(r.x(), y + 1, r.width(), 1), c.get(COLOR_BTNHIGHLIGHT));
    return;
  }
  const QSize icon = look_.iconSize;
  const bool hasIcon = !opt.icon.isNull();
  const bool checked = opt.checkType != QStyleOptionMenuItem::NotCheckable && opt.checked;
  const bool radio = opt.checkType == QStyleOptionMenuItem::Exclusive;
  const bool selected = opt.state & State_Selected;
  const bool grayed = !(opt.state & State_Enabled);
  const MenuTextParts parts = SplitMenuText(opt.text);
  // When the item has an icon or a check, the layout's highlight starts right of the icon column,
  // so selection never covers the icon box.
  const MenuItemLayout l = LayoutMenuItem(r, icon, hasIcon, checked, parts.hasTab);

  QColor textColor = c.get(COLOR_MENUTEXT);
  if (selected) {
    p->fillRect(l.highlight, c.get(COLOR_HIGHLIGHT));
    textColor = c.get(COLOR_HIGHLIGHTTEXT);
  }

  if (hasIcon) {
    frame_rect(p, l.innerFrame, menu);
    const bool hot = selected && !grayed;
    // A grayed icon gets a flat box; with disabledIcon off it gets no picture at all, which leaves
    // the empty box the look describes.
    if (grayed) {
      frame_rect(p, l.iconBox, menu);
      if (look_.disabledIcon) p->drawPixmap(l.iconPos, opt.icon.pixmap(icon, QIcon::Disabled));
    } else {
      // Hovered and enabled: a checked icon's box is sunken (shadow on top-left), an unchecked one
      // raised (highlight on top-left).
      if (hot) {
        p->fillRect(l.innerFrame, menu);
        if (checked) {
          if (look_.iconDither) ditherFill(p, l.iconBox);
          frame_3d(p, l.iconBox, c.get(COLOR_BTNSHADOW), c.get(COLOR_BTNHIGHLIGHT));
        } else {
          frame_3d(p, l.iconBox, c.get(COLOR_BTNHIGHLIGHT), c.get(COLOR_BTNSHADOW));
        }
      } else if (checked) {
        p->fillRect(l.innerFrame, c.get(COLOR_3DLIGHT));
        if (look_.iconDither) ditherFill(p, l.iconBox);
        frame_3d(p, l.iconBox, c.get(COLOR_BTNSHADOW), c.get(COLOR_BTNHIGHLIGHT));
      } else {
        p->fillRect(l.innerFrame, menu);
        frame_rect(p, l.iconBox, menu);
      }
      // Every enabled icon is drawn after its frame, in all three cases.
      p->drawPixmap(l.iconPos, opt.icon.pixmap(icon, QIcon::Normal));
    }
  } else if (checked) {
    // Without an icon a check gets its own sunken box: flat when selected, dithered otherwise. A
    // radio dot is used for exclusive items, a tick otherwise, always in the menu text colour.
    if (selected)
      p->fillRect(l.checkBox, menu);
    else
      ditherFill(p, l.checkBox);
    frame_3d(p, l.checkBox, c.get(COLOR_BTNSHADOW), c.get(COLOR_BTNHIGHLIGHT));
    set_pixels(p, radio ? RadioDotPixels(l.radioDot) : CheckMarkPixels(l.checkMark), c.get(COLOR_MENUTEXT));
  }

  if (!parts.label.isEmpty() || parts.hasTab) {
    p->setFont(opt.font);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    auto text = [&](const QColor& color, QPoint off) {
      p->setPen(color);
      // The label is left-aligned in l.text and the accelerator right-aligned in l.accel; both
      // rects start at the same x.
      p->drawText(l.text.translated(off), flags | Qt::AlignLeft, parts.label);
      if (parts.hasTab) p->drawText(l.accel.translated(off), flags | Qt::AlignRight, parts.accel);
    };
    if (!grayed) {
      text(textColor, QPoint());
    } else if (selected) {
      // A grayed item under the highlight is drawn in the menu colour, a single pass with no etch.
      text(menu, QPoint());
    } else {
      // Unselected grayed text is etched: a highlight copy one pixel down and right, then the gray
      // text over it.
      text(c.get(COLOR_BTNHIGHLIGHT), QPoint(1, 1));
      text(c.get(COLOR_GRAYTEXT), QPoint());
    }
  }

  if (opt.menuItemType == QStyleOptionMenuItem::SubMenu) {
    // The pop-up arrow in the right margin.
    const QColor arrow = grayed ? c.get(COLOR_GRAYTEXT) : textColor;
    const int x = r.x() + r.width() - 10, y = r.y() + r.height() / 2;
    // Four columns 7, 5, 3 and 1 pixels tall, each one pixel lower than the last: a triangle
    // pointing right, centred on the row and 10 pixels from its right edge.
    for (int i = 0; i < 4; ++i) p->fillRect(QRect(x + i, y - 3 + i, 1, 7 - 2 * i), arrow);
  }
}

// ---------------------------------------------------------------- pop-up

void CCvlIconPopup::keyPressEvent(QKeyEvent* event) {
  const QString t = event->text();
  // Only unmodified, single, printable, non-space characters go to FindMenuChar; everything else,
  // arrows and Enter included, is left to QMenu.
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (plain && t.size() == 1 && t[0].isPrint() && !t[0].isSpace()) {
    const QList<QAction*> acts = actions();
    std::vector<MenuCharItem> items;
    items.reserve(size_t(acts.size()));
    // Separators get an empty text so they never match, and disabled actions are passed as grayed
    // so FindMenuChar skips them.
    for (QAction* a : acts) items.push_back({a->isSeparator() ? QString() : a->text(), !a->isEnabled()});
    // activeAction() is null when nothing is highlighted, so indexOf gives -1 and the search
    // starts at the first item. The low 16 bits of the answer are the action's index.
    const uint32_t answer = FindMenuChar(t[0], items, int(acts.indexOf(activeAction())));
    if (answer != 0) {
      setActiveAction(acts[int(answer & 0xFFFF)]);
      if ((answer >> 16) == MNC_EXECUTE) {
        // Run it as Enter would: a command is triggered, a pop-up opens.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QMenu::keyPressEvent(&enter);
      }
    }
    // A plain character is consumed even when nothing matched, so QMenu's own mnemonic search
    // never sees it.
    event->accept();
    return;
  }
  QMenu::keyPressEvent(event);
}

// ---------------------------------------------------------------- menu

CCvlIconMenu::CCvlIconMenu(const ResourceSet& resources, IconMenuLook look)
    : resources_(resources), style_(std::make_unique<IconMenuStyle>(std::move(look))) {}

CCvlIconMenu::~CCvlIconMenu() {
  root_.reset();  // the pop-ups go before the style they use
}

CCvlIconPopup* CCvlIconMenu::createPopup(QWidget* parent) {
  auto* m = new CCvlIconPopup(parent);
  // The pop-up only uses the style; style_ keeps owning it, which is why the destructor drops the
  // menus before the style.
  m->setStyle(style_.get());
  return m;
}

bool CCvlIconMenu::LoadMenuResource(int id) {
  const MenuResource* r = resources_.menu(id);
  return r && LoadMenuTemplate(r->items);
}

bool CCvlIconMenu::LoadMenuTemplate(std::span<const MenuTemplateItem> items) {
  // Measured in the QMenu font so the spaces AlignAcceleratorText pads with line the accelerators
  // up in the font the pop-ups draw with.
  const QFontMetrics fm(QApplication::font("QMenu"));
  MenuNode tree;
  if (!ReadMenuTemplate(
          items, [&](const QString& s) { return fm.horizontalAdvance(s); }, tree))
    return false;
  // Reached only when the template read succeeds; a damaged template leaves the previous menu in
  // place. Resetting root_ deletes the old top level and with it every pop-up parented to it.
  root_.reset(createPopup(nullptr));
  build(root_.get(), tree);
  return true;
}

void CCvlIconMenu::build(QMenu* level, const MenuNode& node) {
  for (const MenuNode& child : node.children) {
    QAction* a = nullptr;
    // Pop-ups recurse first and are then added as a menu action. Separators skip the flag test
    // below. Commands carry their id in data() for findCommand.
    if (child.isPopup()) {
      CCvlIconPopup* sub = createPopup(level);
      sub->setTitle(child.text);
      build(sub, child);
      a = level->addMenu(sub);
    } else if (child.isSeparator()) {
      level->addSeparator();
      continue;
    } else {
      a = level->addAction(child.text);
      a->setData(child.id);
      if (child.flags & MF_CHECKED) {
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
    // Grayed or disabled flags apply to pop-up actions too, so a whole pop-up level can be
    // disabled.
    if (child.flags & (MF_GRAYED | MF_DISABLED)) a->setEnabled(false);
  }
}

QMenu* CCvlIconMenu::subMenu(int pos) const {
  if (!root_) return nullptr;
  const QList<QAction*> acts = root_->actions();
  // Null for a position out of range or one that holds a command rather than a pop-up.
  return pos >= 0 && pos < acts.size() ? acts[pos]->menu() : nullptr;
}

void CCvlIconMenu::fillMenuBar(QMenuBar* bar) const {
  if (!root_) return;
  // The bar gets the same QAction objects as root_, so enabling, checking or renaming a command
  // shows in both.
  for (QAction* a : root_->actions()) bar->addAction(a);
}

namespace {

// Depth-first in menu order; the first match wins. Pop-up actions are descended into, never
// compared, so they cannot be found themselves.
QAction* find_in(const QMenu* menu, unsigned id) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      if (QAction* found = find_in(sub, id)) return found;
    } else if (!a->isSeparator() && a->data().toUInt() == id) {
      return a;
    }
  }
  return nullptr;
}

}  // namespace

QAction* CCvlIconMenu::findCommand(unsigned id) const {
  // Id 0 is refused: actions without data read as 0.
  return root_ && id != 0 ? find_in(root_.get(), id) : nullptr;
}

bool CCvlIconMenu::setCommandIcon(QAction* action, const ToolbarResource& bar) {
  // The image index skips zero (separator) entries of the bar; see FindToolbarImage.
  const int index = FindToolbarImage(bar.buttons, action->data().toUInt());
  if (index < 0 || !bar.bitmap) {
    // Not on the bar: no icon (rather than the bar's first picture).
    action->setIcon(QIcon());
    return false;
  }
  const SysColors& colors = style_->look().colors;
  // The whole strip is recoloured to the look's colours on each call, then one cell is cut from it
  // for each icon state.
  const QImage mapped = MapSysColorBitmap(bar.bitmap(), colors);
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(MaskedToolbarIcon(mapped, index, bar.button, colors)), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(EmbossIcon(mapped, index, bar.button, colors)), QIcon::Disabled);
  action->setIcon(icon);
  action->setIconVisibleInMenu(true);
  // The bar the icon came from is recorded on the action as a "toolbar" property.
  action->setProperty("toolbar", bar.id);
  return true;
}

bool CCvlIconMenu::LoadToolbarIcons(int toolbarId) {
  const ToolbarResource* bar = resources_.toolbar(toolbarId);
  if (!bar || !root_) return false;
  // Separator entries are 0 and findCommand refuses 0, so they are passed over. Commands not in
  // the menu are ignored, and the result stays true.
  for (unsigned command : bar->buttons)
    if (QAction* a = findCommand(command)) setCommandIcon(a, *bar);
  return true;
}

bool CCvlIconMenu::LoadToolbarIconSets(std::span<const int> toolbarIds) {
  bool all = true;
  // The call comes before && so a failed bar does not stop the remaining ones from being tried.
  for (int id : toolbarIds) all = LoadToolbarIcons(id) && all;
  return all;
}

QAction* CCvlIconMenu::AppendIconItem(QMenu* level, const QString& text, unsigned flags, unsigned id,
                                      int toolbarId) {
  if (!level) return nullptr;
  // Id 0 makes a separator; the text, flags and tool bar are ignored.
  if (id == 0) return level->addSeparator();
  QAction* a = level->addAction(text);
  a->setData(id);
  if (flags & (MF_GRAYED | MF_DISABLED)) a->setEnabled(false);
  if (flags & MF_CHECKED) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  // A negative tool-bar id skips the lookup; a bar that lacks the command leaves the new item
  // without an icon.
  if (const ToolbarResource* bar = toolbarId >= 0 ? resources_.toolbar(toolbarId) : nullptr)
    setCommandIcon(a, *bar);
  return a;
}

bool CCvlIconMenu::ModifyIconItem(const QString* text, unsigned id, int toolbarId) {
  QAction* a = findCommand(id);
  if (!a) return false;
  // A null text keeps the current one. A tool bar that does not exist leaves the icon unchanged,
  // and the call still returns true.
  if (text) a->setText(*text);
  if (const ToolbarResource* bar = resources_.toolbar(toolbarId)) setCommandIcon(a, *bar);
  return true;
}

}  // namespace ui
