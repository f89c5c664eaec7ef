/*
 * Gives Pascal scripts their drawing and window classes in two steps. The first step declares
 * types, constants and classes to the engine, taking the window classes from a table, with stubs
 * that throw as their bodies. The second step fetches the drawing classes by name and binds them
 * to code that works on a TBitmapData, then passes the engine to the installed runtime, if any.
 * The steps must run in that order on the same engine. Bitmap, picture, canvas, pen and brush
 * objects all lead to a TBitmapData, which carries image and drawing state from one script call to
 * the next.
 */
#include "scripting/upsi_forms.h"

#include "scripting/scriptbinding.h"

#include "platform/pascal/engine.h"
#include "platform/rtl/exception.h"

#include <QPainter>

#include <memory>

namespace Korimo::Classes::Plugins::uPSI_Forms {

using namespace Platform::Pascal;

const char *const NoWindowsMessage =
    "Forms are not available in this run: the script cannot show a window";

namespace {

// Shared by the whole process and read at the end of RIRegister_Forms. A runtime installed after
// that call does not reach an engine that has already been registered.
TFormsRuntime g_runtime = nullptr;

enum class M { Ctor, Method, Prop };
// The writable flag is read for M::Prop entries alone; the false given to constructors and methods
// just fills the place.
struct TMember {
    M kind;
    const char *decl;
    bool writable;
};
// Row order matters: a parent stands before its children, and TFont before TControl, whose Font
// property names it. An initializer_list does not own its elements. They last here because the
// table is initialised in place at namespace scope; a row built inside a function and copied out
// would point at dead elements.
struct TClassDecl {
    const char *name;
    const char *parent;
    std::initializer_list<TMember> members;
};

// The window classes: declared here, bound by the windows' side.
const TClassDecl kWindowClasses[] = {
    {"TFont",
     "",
     {{M::Prop, "property Name: string;", true},
      {M::Prop, "property Size: Integer;", true},
      {M::Prop, "property Color: TColor;", true},
      {M::Prop, "property Style: TFontStyles;", true}}},
    {"TComponent", "", {}},
    {"TControl",
     "TComponent",
     {{M::Prop, "property Left: Integer;", true},
      {M::Prop, "property Top: Integer;", true},
      {M::Prop, "property Width: Integer;", true},
      {M::Prop, "property Height: Integer;", true},
      {M::Prop, "property Visible: Boolean;", true},
      {M::Prop, "property Enabled: Boolean;", true},
      {M::Prop, "property Caption: string;", true},
      {M::Prop, "property Text: string;", true},
      {M::Prop, "property Hint: string;", true},
      {M::Prop, "property Color: TColor;", true},
      {M::Prop, "property Font: TFont;", false},
      {M::Prop, "property Parent: TWinControl;", true},
      {M::Method, "procedure SetFocus;", false},
      {M::Prop, "property OnDblClick: TNotifyEvent;", true}}},
    {"TWinControl", "TControl", {{M::Prop, "property OnKeyPress: TKeyPressEvent;", true}}},
    {"TForm",
     "TWinControl",
     {{M::Ctor, "constructor CreateNew(AOwner: TComponent; Dummy: Integer = 0);", false},
      {M::Method, "function ShowModal: Integer;", false},
      {M::Method, "procedure Close;", false},
      {M::Prop, "property ModalResult: Integer;", true},
      {M::Prop, "property Position: TPosition;", true},
      {M::Prop, "property ClientWidth: Integer;", true},
      {M::Prop, "property ClientHeight: Integer;", true},
      {M::Prop, "property OnShow: TNotifyEvent;", true},
      {M::Prop, "property OnClose: TCloseEvent;", true}}},
    {"TLabel", "TControl", {}},
    {"TEdit", "TWinControl", {{M::Prop, "property OnChange: TNotifyEvent;", true}}},
    {"TMemo",
     "TWinControl",
     {{M::Prop, "property Lines: TStrings;", false},
      {M::Prop, "property OnChange: TNotifyEvent;", true}}},
    {"TButton",
     "TWinControl",
     {{M::Prop, "property ModalResult: Integer;", true},
      {M::Prop, "property Default: Boolean;", true},
      {M::Prop, "property Cancel: Boolean;", true},
      {M::Prop, "property OnClick: TNotifyEvent;", true},
      {M::Method, "procedure Click;", false}}},
    {"TCheckBox", "TWinControl", {{M::Prop, "property Checked: Boolean;", true}}},
    {"TRadioButton", "TWinControl", {{M::Prop, "property Checked: Boolean;", true}}},
    {"TComboBox",
     "TWinControl",
     {{M::Prop, "property Items: TStrings;", false},
      {M::Prop, "property ItemIndex: Integer;", true},
      {M::Prop, "property OnChange: TNotifyEvent;", true}}},
    {"TListBox",
     "TWinControl",
     {{M::Prop, "property Items: TStrings;", false},
      {M::Prop, "property ItemIndex: Integer;", true}}},
    {"TPanel", "TWinControl", {}},
    {"TGroupBox", "TWinControl", {}},
    {"TScrollBox", "TWinControl", {}},
    {"TImage",
     "TControl",
     {{M::Prop, "property Picture: TPicture;", false},
      {M::Prop, "property Canvas: TCanvas;", false},
      {M::Prop, "property Stretch: Boolean;", true},
      {M::Prop, "property Center: Boolean;", true}}},
    {"TTimer",
     "TComponent",
     {{M::Prop, "property Interval: Cardinal;", true},
      {M::Prop, "property Enabled: Boolean;", true},
      {M::Prop, "property OnTimer: TNotifyEvent;", true}}},
};

// One stub serves constructors, methods, getters and setters, since it throws without looking at
// its arguments. The return type is spelled out because a body that only throws would otherwise be
// deduced as returning void.
HostFunction NoWindows() {
    return [](CallArgs &) -> Value { throw Rtl::Exception(QString::fromUtf8(NoWindowsMessage)); };
}

// A constant is declared as a function without parameters, so clRed becomes "function clRed:
// TColor;" returning 255. The type is given by name and has to be registered first. The value is
// captured by copy because the lambda outlives this call.
void Constant(Engine &CL, const char *name, const char *type, qint64 value) {
    CL.registerFunction(
        QStringLiteral("function %1: %2;").arg(QLatin1String(name), QLatin1String(type)),
        [value](CallArgs &) { return Value::Int(value); });
}

// TColor is $BBGGRR.
QColor ToQColor(qint64 c) {
    // Red sits in the lowest byte: $808000 gives red 0, green 128, blue 128. Bits above the low 24
    // are dropped, so -1 turns into white.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
// Reverses ToQColor: red 255, green 128, blue 0 gives $0080FF, or 33023. Alpha is lost, and the
// result stays within 0 to $FFFFFF, which leaves -1 free for Pixels to report a point outside the
// image.
qint64 FromQColor(const QColor &c) {
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

} // namespace

// The returned pointer lets a caller put the former runtime back afterwards. The swap takes no
// lock.
TFormsRuntime SetFormsRuntime(TFormsRuntime Runtime) {
    TFormsRuntime old = g_runtime;
    g_runtime = Runtime;
    return old;
}

// Declarations are text that refers to types by name, so each type is registered ahead of the
// members that use it: TColor before the colour constants, TPen and TBrush before TCanvas, TCanvas
// before TBitmap, TBitmap before TPicture.
void SIRegister_Forms(Engine &CL) {
    CL.registerType(QStringLiteral("TColor"), QStringLiteral("Integer"));
    CL.registerType(QStringLiteral("TFontStyle"),
                    QStringLiteral("(fsBold, fsItalic, fsUnderline, fsStrikeOut)"));
    CL.registerType(QStringLiteral("TFontStyles"), QStringLiteral("set of TFontStyle"));
    CL.registerType(QStringLiteral("TPosition"),
                    QStringLiteral("(poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, "
                                   "poScreenCenter, poDesktopCenter, poMainFormCenter, "
                                   "poOwnerFormCenter)"));
    CL.registerType(QStringLiteral("TRect"),
                    QStringLiteral("record Left, Top, Right, Bottom: Integer; end"));
    CL.registerFunction(
        QStringLiteral("function Rect(ALeft, ATop, ARight, ABottom: Integer): TRect;"),
        [](CallArgs &a) {
            // The values follow the field order of TRect: left, top, right, bottom. FillRect reads
            // them back by position, so the record, this list and FillRect must change together.
            return MakeRecord({Value::Int(a.integer(0)), Value::Int(a.integer(1)),
                               Value::Int(a.integer(2)), Value::Int(a.integer(3))});
        });
    // Written in the $BBGGRR order of TColor, not the usual RRGGBB: clMaroon, a dark red, is
    // $000080 and clNavy, a dark blue, is $800000.
    const std::pair<const char *, qint64> colors[] = {
        {"clBlack", 0x000000}, {"clMaroon", 0x000080},  {"clGreen", 0x008000},
        {"clOlive", 0x008080}, {"clNavy", 0x800000},    {"clPurple", 0x800080},
        {"clTeal", 0x808000},  {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},   {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF}};
    for (const auto &c : colors)
        Constant(CL, c.first, "TColor", c.second);
    // The position in the array is the value: mrNone is 0, mrOk 1, mrCancel 2, mrNo 7. Inserting a
    // name shifts those after it, and the loop bound of 8 has to match the length.
    const char *results[] = {"mrNone",  "mrOk",     "mrCancel", "mrAbort",
                             "mrRetry", "mrIgnore", "mrYes",    "mrNo"};
    for (int i = 0; i < 8; ++i)
        Constant(CL, results[i], "Integer", i);

    HostClass &pen = CL.registerClass(QStringLiteral("TPen"));
    pen.property(QStringLiteral("property Color: TColor;"), NoWindows(), NoWindows());
    HostClass &brush = CL.registerClass(QStringLiteral("TBrush"));
    brush.property(QStringLiteral("property Color: TColor;"), NoWindows(), NoWindows());
    HostClass &canvas = CL.registerClass(QStringLiteral("TCanvas"));
    for (const char *decl :
         {"procedure TextOut(X, Y: Integer; const Text: string);",
          "function TextWidth(const Text: string): Integer;",
          "procedure FillRect(const Rect: TRect);", "procedure MoveTo(X, Y: Integer);",
          "procedure LineTo(X, Y: Integer);"})
        canvas.method(QLatin1String(decl), NoWindows());
    canvas.property(QStringLiteral("property Pixels[X, Y: Integer]: TColor;"), NoWindows(),
                    NoWindows());
    // Pen and Brush are given no setter: a script changes Pen.Color but does not assign another
    // pen.
    canvas.property(QStringLiteral("property Pen: TPen;"), NoWindows());
    canvas.property(QStringLiteral("property Brush: TBrush;"), NoWindows());
    HostClass &bitmap = CL.registerClass(QStringLiteral("TBitmap"));
    // Among the drawing classes declared here, this one alone has a constructor; a script gets a
    // canvas, pen, brush or picture from another object.
    bitmap.constructor(QStringLiteral("constructor Create;"), NoWindows());
    bitmap.property(QStringLiteral("property Width: Integer;"), NoWindows(), NoWindows());
    bitmap.property(QStringLiteral("property Height: Integer;"), NoWindows(), NoWindows());
    bitmap.property(QStringLiteral("property Canvas: TCanvas;"), NoWindows());
    bitmap.method(QStringLiteral("procedure SaveToFile(const FileName: string);"), NoWindows());
    bitmap.method(QStringLiteral("procedure LoadFromFile(const FileName: string);"), NoWindows());
    // The picture of a TImage: its bitmap.
    HostClass &picture = CL.registerClass(QStringLiteral("TPicture"));
    picture.property(QStringLiteral("property Bitmap: TBitmap;"), NoWindows(), NoWindows());
    picture.property(QStringLiteral("property Width: Integer;"), NoWindows());
    picture.property(QStringLiteral("property Height: Integer;"), NoWindows());
    picture.method(QStringLiteral("procedure LoadFromFile(const FileName: string);"), NoWindows());

    for (const TClassDecl &d : kWindowClasses) {
        HostClass &c = CL.registerClass(QLatin1String(d.name), QLatin1String(d.parent));
        // The event types are registered on this row so that they exist before the TControl row,
        // whose OnDblClick is a TNotifyEvent. TCloseAction comes before TCloseEvent, which names
        // it.
        if (QLatin1String(d.name) == QLatin1String("TComponent")) {
            CL.registerType(QStringLiteral("TNotifyEvent"),
                            QStringLiteral("procedure(Sender: TObject)"));
            CL.registerType(QStringLiteral("TKeyPressEvent"),
                            QStringLiteral("procedure(Sender: TObject; var Key: Char)"));
            CL.registerType(QStringLiteral("TCloseAction"),
                            QStringLiteral("(caNone, caHide, caFree, caMinimize)"));
            CL.registerType(QStringLiteral("TCloseEvent"),
                            QStringLiteral("procedure(Sender: TObject; var Action: TCloseAction)"));
        }
        // TControl's Parent property names TWinControl, whose own row comes later, so the class is
        // registered ahead of its members. The loop then registers the same name and parent a
        // second time when it reaches that row.
        if (QLatin1String(d.name) == QLatin1String("TControl"))
            CL.registerClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"));
        const QString n = QLatin1String(d.name);
        // The four classes left out are bases or, like TFont, reached through a property. TForm
        // gets this constructor as well as CreateNew from its row.
        if (n != QLatin1String("TFont") && n != QLatin1String("TComponent") &&
            n != QLatin1String("TControl") && n != QLatin1String("TWinControl"))
            c.constructor(QStringLiteral("constructor Create(AOwner: TComponent);"), NoWindows());
        for (const TMember &m : d.members) {
            const QString decl = QLatin1String(m.decl);
            switch (m.kind) {
            case M::Ctor:
                c.constructor(decl, NoWindows());
                break;
            case M::Method:
                c.method(decl, NoWindows());
                break;
            case M::Prop:
                // A read-only row such as Font, Lines or Items passes an empty function as its
                // setter; the script can still work on the object the getter returns.
                c.property(decl, NoWindows(), m.writable ? NoWindows() : HostFunction());
                break;
            }
        }
    }
}

void RIRegister_Forms(Engine &CL) {
    // Graphics need no window: a bitmap is an image in memory.
    HostClass &bitmap = DeclaredClass(CL, QStringLiteral("TBitmap"));
    HostClass &canvas = DeclaredClass(CL, QStringLiteral("TCanvas"));
    HostClass &pen = DeclaredClass(CL, QStringLiteral("TPen"));
    HostClass &brush = DeclaredClass(CL, QStringLiteral("TBrush"));
    // The bindings run long after this function returns, so they copy these pointers. The
    // HostClass objects must therefore stay at their addresses for as long as scripts can run.
    const HostClass *bitmapCls = &bitmap, *canvasCls = &canvas, *penCls = &pen, *brushCls = &brush;
    // One accessor serves the five drawing classes, because the object behind each of them is a
    // TBitmapData.
    const auto B = [](CallArgs &a) { return a.selfAs<TBitmapData>(); };
    bitmap.bind(QStringLiteral("Create"), [bitmapCls](CallArgs &) {
        auto d = std::make_shared<TBitmapData>();
        // QImage leaves the pixels of a new image uninitialised, so the 1 x 1 start image is
        // filled explicitly.
        d->image.fill(Qt::white);
        return OwnObject(bitmapCls, d);
    });
    // Builds a new image and copies the old one to its top left corner: growth is padded with
    // white, shrinking crops. The limit is 67108864 pixels, so 8192 x 8192 passes and 8193 x 8192
    // does not. The product is taken in 64 bits since 65536 x 65536 would overflow an int. A
    // rejected size leaves the bitmap unchanged.
    const auto resize = [](TBitmapData *d, int w, int h) {
        if (w < 1 || h < 1 || qint64(w) * h > qint64(64) * 1024 * 1024)
            RaiseScriptError(QStringLiteral("Invalid bitmap size %1 x %2").arg(w).arg(h),
                             QStringLiteral("EInvalidGraphic"));
        QImage n(w, h, QImage::Format_RGB32);
        n.fill(Qt::white);
        QPainter p(&n);
        p.drawImage(0, 0, d->image);
        // Painting on n has to be finished before the image is handed over.
        p.end();
        d->image = n;
    };
    // Each setter keeps the other dimension, so setting Width to 200 and Height to 100 on a new
    // bitmap goes through 200 x 1 and then 200 x 100, with the size check made both times.
    bitmap.bind(
        QStringLiteral("Width"), [B](CallArgs &a) { return Value::Int(B(a)->image.width()); },
        [B, resize](CallArgs &a) {
            resize(B(a), int(a.integer(0)), B(a)->image.height());
            return Value();
        });
    bitmap.bind(
        QStringLiteral("Height"), [B](CallArgs &a) { return Value::Int(B(a)->image.height()); },
        [B, resize](CallArgs &a) {
            resize(B(a), B(a)->image.width(), int(a.integer(0)));
            return Value();
        });
    // The canvas, pen and brush are the bitmap itself seen through other classes.
    bitmap.bind(QStringLiteral("Canvas"),
                [B, canvasCls](CallArgs &a) { return BorrowObject(canvasCls, B(a)); });
    bitmap.bind(QStringLiteral("SaveToFile"), [B](CallArgs &a) {
        // Comes before the save so that a refusal leaves the file untouched. No result is read, so
        // the check can stop the save only by throwing.
        a.engine().checkFileWriting(a.str(0));
        // The extension picks the format: "a.PNG" is written as PNG, while any other name, even
        // "a.jpg", gets BMP content.
        if (!B(a)->image.save(
                a.str(0),
                a.str(0).endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "PNG" : "BMP"))
            RaiseScriptError(QStringLiteral("Cannot create file \"%1\"").arg(a.str(0)),
                             QStringLiteral("EFCreateError"));
        return Value();
    });
    bitmap.bind(QStringLiteral("LoadFromFile"), [B](CallArgs &a) {
        a.engine().checkFileReading(a.str(0));
        // Loading into a local image keeps the old picture when the file cannot be read.
        QImage img;
        if (!img.load(a.str(0)))
            RaiseScriptError(QStringLiteral("Cannot read the picture \"%1\"").arg(a.str(0)),
                             QStringLiteral("EInvalidGraphic"));
        // Brings a loaded file to the format of the other bitmaps; QPainter cannot paint on some
        // formats a file may load as, such as 8-bit indexed.
        B(a)->image = img.convertToFormat(QImage::Format_RGB32);
        return Value();
    });
    // A picture is a bitmap too; its Bitmap shares the image.
    HostClass &picture = DeclaredClass(CL, QStringLiteral("TPicture"));
    // Reading and assigning differ. The getter wraps the picture's own data as a TBitmap, so
    // drawing on Picture.Bitmap.Canvas changes the picture. The setter takes over just the image,
    // not the pen, brush or font, and later drawing on the source does not show here, because
    // QImage copies on write.
    picture.bind(
        QStringLiteral("Bitmap"),
        [bitmapCls](CallArgs &a) { return MakeObject(bitmapCls, a.self().object()->ptr, false); },
        [B](CallArgs &a) {
            const TBitmapData *from = a[0].as<TBitmapData>();
            B(a)->image = from ? from->image : TBitmapData().image;
            return Value();
        });
    // Reuses the TBitmap functions, so it must follow their binding; the result of find is used
    // unchecked. For Width and Height only the getter is taken, matching their read-only
    // declaration in TPicture.
    for (const char *name : {"Width", "Height", "LoadFromFile"})
        picture.bind(QLatin1String(name), bitmap.find(QLatin1String(name))->fn);
    // Opens a painter for one drawing call and closes it on return. Pen and font settings do not
    // survive in the painter, so each routine sets what it needs from TBitmapData. An image takes
    // one painter at a time, so f must not call paint again.
    const auto paint = [B](CallArgs &a, const std::function<void(TBitmapData &, QPainter &)> &f) {
        TBitmapData *d = B(a);
        QPainter p(&d->image);
        f(*d, p);
    };
    canvas.bind(QStringLiteral("TextOut"), [paint](CallArgs &a) {
        paint(a, [&](TBitmapData &d, QPainter &p) {
            p.setFont(d.font);
            p.setPen(d.fontColor);
            const QFontMetrics fm(d.font);
            // The script's Y is the top of the text while drawText expects the baseline, so the
            // ascent is added: Y = 10 with an ascent of 12 draws at 22.
            p.drawText(int(a.integer(0)), int(a.integer(1)) + fm.ascent(), a.str(2));
        });
        return Value();
    });
    // Measures with the font TextOut draws with, so the width fits the text as drawn.
    canvas.bind(QStringLiteral("TextWidth"), [B](CallArgs &a) {
        return Value::Int(QFontMetrics(B(a)->font).horizontalAdvance(a.str(0)));
    });
    canvas.bind(QStringLiteral("FillRect"), [paint](CallArgs &a) {
        const Value &r = a[0];
        paint(a, [&](TBitmapData &d, QPainter &p) {
            const int l = int(r.fieldAt(0).toInt()), t = int(r.fieldAt(1).toInt());
            // Right and bottom lie outside the filled area, but a QRect made from two points
            // includes both. Rect(0, 0, 10, 5) becomes the corners (0, 0) and (9, 4), which is 10
            // x 5 pixels; Rect(3, 3, 3, 3) has width 0.
            p.fillRect(QRect(QPoint(l, t),
                             QPoint(int(r.fieldAt(2).toInt()) - 1, int(r.fieldAt(3).toInt()) - 1)),
                       d.brush);
        });
        return Value();
    });
    canvas.bind(QStringLiteral("MoveTo"), [B](CallArgs &a) {
        B(a)->at = QPoint(int(a.integer(0)), int(a.integer(1)));
        return Value();
    });
    canvas.bind(QStringLiteral("LineTo"), [paint](CallArgs &a) {
        paint(a, [&](TBitmapData &d, QPainter &p) {
            const QPoint to(int(a.integer(0)), int(a.integer(1)));
            p.setPen(d.pen);
            p.drawLine(d.at, to);
            // Moving the position to the end point lets successive LineTo calls form a connected
            // line. Before the first MoveTo the position is (0, 0).
            d.at = to;
        });
        return Value();
    });
    canvas.bind(
        QStringLiteral("Pixels"),
        [B](CallArgs &a) {
            const QImage &img = B(a)->image;
            const QPoint pt(int(a.integer(0)), int(a.integer(1)));
            // Outside the image the answer is -1, which no real pixel yields.
            return Value::Int(img.valid(pt) ? FromQColor(img.pixelColor(pt)) : -1);
        },
        [B](CallArgs &a) {
            QImage &img = B(a)->image;
            const QPoint pt(int(a.integer(0)), int(a.integer(1)));
            // A write outside the image is ignored without an error. The colour is argument 2,
            // after the two indices.
            if (img.valid(pt))
                img.setPixelColor(pt, ToQColor(a.integer(2)));
            return Value();
        });
    canvas.bind(QStringLiteral("Pen"),
                [B, penCls](CallArgs &a) { return BorrowObject(penCls, B(a)); });
    canvas.bind(QStringLiteral("Brush"),
                [B, brushCls](CallArgs &a) { return BorrowObject(brushCls, B(a)); });
    // The colour is stored in the shared bitmap data and picked up by the next LineTo; lines
    // already drawn keep theirs.
    pen.bind(
        QStringLiteral("Color"), [B](CallArgs &a) { return Value::Int(FromQColor(B(a)->pen)); },
        [B](CallArgs &a) {
            B(a)->pen = ToQColor(a.integer(0));
            return Value();
        });
    brush.bind(
        QStringLiteral("Color"), [B](CallArgs &a) { return Value::Int(FromQColor(B(a)->brush)); },
        [B](CallArgs &a) {
            B(a)->brush = ToQColor(a.integer(0));
            return Value();
        });
    // Runs last, when the drawing classes are already bound. Without a runtime the window classes
    // keep their throwing stubs.
    if (g_runtime)
        g_runtime(CL);
}

} // namespace Korimo::Classes::Plugins::uPSI_Forms
