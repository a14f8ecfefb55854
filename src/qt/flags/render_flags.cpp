// krv-render-flags: draws the window's flag pictures from their SVG sources at build time, once at the
// size the window shows them (NAME.argb) and once at twice that for screens that scale by two
// (NAME@2x.argb), as raw premultiplied 32-bit pixels, row by row. The window takes them as they are: it
// needs neither the SVG module nor an image decoder while it starts.
//   krv-render-flags OUTDIR NAME SOURCE.svg WIDTH HEIGHT [NAME SOURCE.svg WIDTH HEIGHT ...]
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

bool Render(const QString& svg, const QSize& size, const QString& path) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return false;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
    if (out.write(row, image.width() * 4) != image.width() * 4) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 6 || (argc - 2) % 4 != 0) {
    std::fprintf(stderr, "usage: krv-render-flags OUTDIR NAME SOURCE.svg WIDTH HEIGHT ...\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(QStringLiteral("."))) return 1;
  for (int i = 2; i < argc; i += 4) {
    const QString name = QString::fromLocal8Bit(argv[i]);
    const QString svg = QString::fromLocal8Bit(argv[i + 1]);
    const QSize size(std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
    for (const auto& [scale, suffix] : {std::pair{1, ""}, std::pair{2, "@2x"}}) {
      const QString file = name + QString::fromLatin1(suffix) + QStringLiteral(".argb");
      if (!Render(svg, size * scale, out.filePath(file))) {
        std::fprintf(stderr, "krv-render-flags: cannot render %s\n", argv[i + 1]);
        return 1;
      }
    }
  }
  return 0;
}
