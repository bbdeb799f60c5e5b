// Draws Tarnwick's logo from its vector source (tarnwick.logo) and writes it as a PNG file.
// Usage: makeLogo SOURCE OUTPUT.png
//
// Each pixel is the average of 4x4 samples, so edges come out smooth. The PNG is written
// uncompressed (zlib "stored" blocks): a 100x50 picture is 15 kB that way, and nothing beyond
// the standard library is needed to build it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Point {
  double x = 0;
  double y = 0;
};

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// One shape of the source: a filled polygon, or a polyline of the given stroke width.
struct Shape {
  bool filled = false;
  Colour colour;
  double width = 0;
  std::vector<Point> points;
};

struct Picture {
  int width = 0;
  int height = 0;
  Colour background;
  std::vector<Shape> shapes;
};

// Reads "RRGGBB"; answers false when the text is not six hexadecimal digits.
bool parseColour(const std::string& text, Colour& colour) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long value = std::stoul(text, nullptr, 16);
  colour = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
  return true;
}

// Reads "x,y"; answers false when the text is not two numbers separated by a comma.
bool parsePoint(const std::string& text, Point& point) {
  std::istringstream in(text);
  char comma = 0;
  return static_cast<bool>(in >> point.x >> comma >> point.y) && comma == ',' && in.peek() == EOF;
}

// Reads the whole source; on an error, says which line is wrong and answers false.
bool readPicture(std::istream& in, Picture& picture) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    bool ok = true;
    if (keyword == "size") {
      ok = static_cast<bool>(words >> picture.width >> picture.height) && picture.width > 0 && picture.height > 0;
    } else if (keyword == "fill") {
      std::string colour;
      ok = (words >> colour) && parseColour(colour, picture.background);
    } else if (keyword == "polygon" || keyword == "line") {
      Shape shape;
      shape.filled = keyword == "polygon";
      std::string colour;
      ok = (words >> colour) && parseColour(colour, shape.colour);
      if (ok && !shape.filled) ok = (words >> shape.width) && shape.width > 0;
      for (std::string point; ok && words >> point;) {
        shape.points.emplace_back();
        ok = parsePoint(point, shape.points.back());
      }
      ok = ok && shape.points.size() >= (shape.filled ? 3u : 2u);
      picture.shapes.push_back(shape);
    } else {
      ok = false;
    }
    if (!ok) {
      std::cerr << "makeLogo: line " << number << " not understood: " << line << '\n';
      return false;
    }
  }
  if (picture.width == 0) std::cerr << "makeLogo: the source has no size line\n";
  return picture.width > 0;
}

// True when p lies inside the polygon, by the even-odd rule.
bool insidePolygon(const std::vector<Point>& polygon, Point p) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point a = polygon[i];
    const Point b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool covers(const Shape& shape, Point p) {
  if (shape.filled) return insidePolygon(shape.points, p);
  for (std::size_t i = 1; i < shape.points.size(); ++i) {
    if (distanceToSegment(p, shape.points[i - 1], shape.points[i]) <= shape.width / 2) return true;
  }
  return false;
}

// The picture as rows of RGB bytes, each row preceded by PNG's filter byte 0 (none).
std::vector<std::uint8_t> render(const Picture& picture) {
  constexpr int samples = 4;
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      std::array<double, 3> sum{};
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const Point p{x + (sx + 0.5) / samples, y + (sy + 0.5) / samples};
          Colour colour = picture.background;
          for (const Shape& shape : picture.shapes) {
            if (covers(shape, p)) colour = shape.colour;  // later shapes paint over earlier ones
          }
          sum[0] += colour.red;
          sum[1] += colour.green;
          sum[2] += colour.blue;
        }
      }
      for (double channel : sum) rows.push_back(static_cast<std::uint8_t>(std::lround(channel / (samples * samples))));
    }
  }
  return rows;
}

std::uint32_t crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG chunk: length, type, data, and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& png, const std::string& type, const std::vector<std::uint8_t>& data) {
  appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> typed(type.begin(), type.end());
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  appendBigEndian(png, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks, with its Adler-32 check value.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out{0x78, 0x01};
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - offset, 65535);
    const bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
               raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  appendBigEndian(out, (b << 16) | a);
  return out;
}

std::vector<std::uint8_t> encodePng(const Picture& picture) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  appendBigEndian(header, static_cast<std::uint32_t>(picture.width));
  appendBigEndian(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits per channel, RGB, no interlace
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", zlibStored(render(picture)));
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: makeLogo SOURCE OUTPUT.png\n";
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::cerr << "makeLogo: cannot read " << argv[1] << '\n';
    return 1;
  }
  Picture picture;
  if (!readPicture(source, picture)) return 1;
  const std::vector<std::uint8_t> png = encodePng(picture);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!out.flush()) {
    std::cerr << "makeLogo: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
