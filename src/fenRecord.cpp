#include "fenRecord.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
bool refuse(std::string* fault, std::string why) {
  if (fault != nullptr) *fault = std::move(why);
  return false;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at == text.size()) return fields;
    const std::size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    fields.push_back(text.substr(start, at - start));
  }
}

bool isPrintable(char c) { return c > ' ' && c < 127; }

// Reads the ranks of the placement, rank 8 first.
bool readPlacement(std::string_view placement, FenRecord& record, std::string* fault) {
  std::vector<std::string_view> ranks;
  for (std::size_t start = 0;;) {
    const std::size_t slash = placement.find('/', start);
    ranks.push_back(placement.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (ranks.size() != 8) return refuse(fault, "the placement has " + std::to_string(ranks.size()) + " ranks, not 8");
  for (int y = 7; y >= 0; --y) {
    const std::string_view rank = ranks[static_cast<std::size_t>(7 - y)];
    int x = 0;
    for (const char c : rank) {
      if (c >= '1' && c <= '8') {
        x += c - '0';
      } else if (std::string_view("PNBRQKpnbrqk").find(c) != std::string_view::npos) {
        if (x < 8) record.squares[x][y] = c;
        ++x;
      } else {
        return refuse(fault, isPrintable(c) ? std::string("unknown piece letter ") + c + " in the placement"
                                            : "an unknown character in the placement");
      }
    }
    if (x != 8) {
      return refuse(fault, "rank " + std::to_string(y + 1) + " has " + std::to_string(x) + " squares, not 8");
    }
  }
  return true;
}

// A castling letter's right: the colour and the side (0 short, 1 long), or colour -1 for a letter
// that names no right. File letters (X-FEN, Shredder) name the rook: a and h are the standard
// rooks; any other file names a rook that does not castle in standard chess (side -1).
struct CastlingRight {
  int color = -1;
  int side = -1;
};

CastlingRight castlingRight(char letter) {
  const int color = std::isupper(static_cast<unsigned char>(letter)) ? 0 : 1;
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (upper == 'K' || upper == 'H') return {color, 0};
  if (upper == 'Q' || upper == 'A') return {color, 1};
  if (upper >= 'B' && upper <= 'G') return {color, -1};
  return {};
}

// The rook a castling letter names on the board: its side and file, or side -1 and why the right
// is dropped.
struct CastlingRook {
  int side = -1;
  int file = -1;
  std::string dropped;
};

// Standard chess: the king on e1 (e8) and the rook in the corner of the letter's side.
CastlingRook standardRook(CastlingRight right, const FenRecord& record) {
  if (right.side < 0) return {-1, -1, "only the rooks of the a and h files castle"};
  const int y = right.color == 0 ? 0 : 7;
  const int rookX = right.side == 0 ? 7 : 0;
  if (record.squares[4][y] != (right.color == 0 ? 'K' : 'k') ||
      record.squares[rookX][y] != (right.color == 0 ? 'R' : 'r')) {
    const std::string rank = right.color == 0 ? "1" : "8";
    return {-1, -1, "no king on e" + rank + " and rook on " + (right.side == 0 ? "h" : "a") + rank};
  }
  return {right.side, rookX, {}};
}

// Chess960: the king of the first rank and a rook beside it on that rank, K and Q naming the
// outermost rook on the h or the a side, a file letter the rook on that file, on whichever side
// of the king it stands.
CastlingRook chess960Rook(char letter, CastlingRight right, const FenRecord& record) {
  const int y = right.color == 0 ? 0 : 7;
  const char king = right.color == 0 ? 'K' : 'k';
  const char rook = right.color == 0 ? 'R' : 'r';
  int kingX = -1;
  for (int x = 0; x < 8; ++x) {
    if (record.squares[x][y] == king) kingX = x;
  }
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  int rookX = -1;
  int side = upper == 'K' ? 0 : (upper == 'Q' ? 1 : -1);
  if (side < 0) {
    rookX = upper - 'A';
    if (kingX >= 0 && rookX != kingX) side = rookX > kingX ? 0 : 1;
  } else if (kingX >= 0) {
    // The outermost rook: from the corner towards the king.
    for (int x = side == 0 ? 7 : 0; x != kingX && rookX < 0; x += side == 0 ? -1 : 1) {
      if (record.squares[x][y] == rook) rookX = x;
    }
  }
  if (side < 0 || kingX < 0 || rookX < 0 || record.squares[rookX][y] != rook) {
    const std::string rank = right.color == 0 ? "1" : "8";
    const std::string where = upper == 'K'   ? std::string("on its h side")
                              : upper == 'Q' ? std::string("on its a side")
                                             : std::string("on ") + static_cast<char>('a' + (upper - 'A')) + rank;
    return {-1, -1, "no king on rank " + rank + " with a rook " + where};
  }
  return {side, rookX, {}};
}

bool readCastling(std::string_view field, FenRecord& record, FenCastling castling, std::string* fault) {
  if (field == "-") return true;
  bool named[2][2] = {};
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char letter = field[i];
    const CastlingRight right = castlingRight(letter);
    if (right.color < 0) return refuse(fault, "the castling field is not - or castling letters");
    if (field.find(letter, i + 1) != std::string_view::npos) {
      return refuse(fault, std::string("the castling letter ") + letter + " is repeated");
    }
    const CastlingRook rook =
        castling == FenCastling::chess960 ? chess960Rook(letter, right, record) : standardRook(right, record);
    if (rook.side < 0) {
      record.forgiven.push_back(std::string("castling right ") + letter + " dropped: " + rook.dropped);
      continue;
    }
    // Two letters may name rights of one side only when the board bears out at most one of them.
    if (named[right.color][rook.side]) return refuse(fault, "the castling field names a right twice");
    named[right.color][rook.side] = true;
    record.castling[right.color][rook.side] = true;
    record.rookFile[right.color][rook.side] = rook.file;
  }
  return true;
}

bool readEnPassant(std::string_view field, FenRecord& record, std::string* fault) {
  if (field == "-") return true;
  if (field.size() != 2 || field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8') {
    return refuse(fault, "the en-passant field is not - or a square");
  }
  // The pawn of the side that has just moved stands in front of the square, and the square
  // and the one it came from are empty.
  const int x = field[0] - 'a';
  const int y = field[1] - '1';
  const int forward = record.turn == 0 ? -1 : 1;
  const char pawn = record.turn == 0 ? 'p' : 'P';
  if (y != (record.turn == 0 ? 5 : 2) || record.squares[x][y + forward] != pawn || record.squares[x][y] != 0 ||
      record.squares[x][y - forward] != 0) {
    record.forgiven.push_back("en-passant square " + std::string(field) + " ignored: no pawn has just passed it");
    return true;
  }
  record.enPassantFile = x;
  return true;
}

bool isCounter(std::string_view field) {
  return field == "-" ||
         (!field.empty() && field.size() <= 9 && field.find_first_not_of("0123456789") == std::string_view::npos);
}

bool checkPieces(const FenRecord& record, std::string* fault) {
  int kings[2] = {0, 0};
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      const char c = record.squares[x][y];
      if (c == 'K' || c == 'k') ++kings[c == 'K' ? 0 : 1];
      if ((c == 'P' || c == 'p') && (y == 0 || y == 7) && record.positions == FenPositions::reachable) {
        return refuse(fault, "a pawn stands on the first or last rank");
      }
    }
  }
  if (record.positions == FenPositions::editable) {
    if (kings[0] == 0 || kings[1] == 0) return refuse(fault, "each side needs a king");
  } else if (kings[0] != 1 || kings[1] != 1) {
    return refuse(fault, "each side needs exactly one king");
  }
  return true;
}
}  // namespace

bool readFen(std::string_view text, FenRecord& record, std::string* fault, FenPositions positions,
             FenCastling castling) {
  record = FenRecord{};
  record.positions = positions;
  const std::vector<std::string_view> fields = fieldsOf(text);
  if (fields.size() < 4) {
    return refuse(fault, "a FEN record has at least 4 fields: placement, side, castling, en passant");
  }
  if (!readPlacement(fields[0], record, fault)) return false;
  if (fields[1] != "w" && fields[1] != "b") return refuse(fault, "the side to move is neither w nor b");
  record.turn = fields[1] == "w" ? 0 : 1;
  if (!checkPieces(record, fault) || !readCastling(fields[2], record, castling, fault) ||
      !readEnPassant(fields[3], record, fault)) {
    return false;
  }
  // The two counters are optional, "-" as absent; what follows them is not the record's.
  std::size_t at = 4;
  for (int* counter : {&record.halfmoveClock, &record.fullmove}) {
    if (at == fields.size() || !isCounter(fields[at])) break;
    if (fields[at] != "-") {
      *counter = 0;
      for (const char digit : fields[at]) *counter = *counter * 10 + (digit - '0');  // nine digits at most
    }
    ++at;
  }
  for (; at < fields.size(); ++at) record.unread.emplace_back(fields[at]);
  return true;
}

std::string positionText(const FenRecord& record) {
  std::string text;
  for (int y = 7; y >= 0; --y) {
    int empty = 0;
    for (int x = 0; x < 8; ++x) {
      const char c = record.squares[x][y];
      if (c == 0) {
        ++empty;
        continue;
      }
      if (empty > 0) text += static_cast<char>('0' + empty);
      empty = 0;
      text += c;
    }
    if (empty > 0) text += static_cast<char>('0' + empty);
    if (y > 0) text += '/';
  }
  text += record.turn == 0 ? " w " : " b ";
  const std::size_t castlingAt = text.size();
  constexpr char letters[2][2] = {{'K', 'Q'}, {'k', 'q'}};
  // A right of standard chess has its king on e and its rook in the corner; any other is written
  // as its rook's file (Shredder-FEN), and then all are, so that one position has one text.
  bool standard = true;
  for (int color : {0, 1}) {
    for (int side : {0, 1}) {
      if (record.castling[color][side] && (record.rookFile[color][side] != (side == 0 ? 7 : 0) ||
                                           record.squares[4][color == 0 ? 0 : 7] != letters[color][0])) {
        standard = false;
      }
    }
  }
  for (int color : {0, 1}) {
    for (int side : {0, 1}) {
      if (!record.castling[color][side]) continue;
      text +=
          standard ? letters[color][side] : static_cast<char>((color == 0 ? 'A' : 'a') + record.rookFile[color][side]);
    }
  }
  if (text.size() == castlingAt) text += '-';
  text += ' ';
  if (record.enPassantFile < 0) return text + '-';
  return text + static_cast<char>('a' + record.enPassantFile) + (record.turn == 0 ? '6' : '3');
}

int plyOf(const FenRecord& record) { return 2 * (std::max(record.fullmove, 1) - 1) + record.turn; }

bool mayFollow(const FenRecord& earlier, int earlierPly, const FenRecord& later, int laterPly) {
  if (laterPly <= earlierPly) {
    return laterPly == earlierPly && std::memcmp(earlier.squares, later.squares, sizeof later.squares) == 0;
  }
  // For each record and side: its pawns by rank from its own first rank, and its pieces by kind
  // (knights to queens).
  int pawns[2][2][8] = {};
  int pieces[2][2][4] = {};
  const FenRecord* const records[2] = {&earlier, &later};
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        const char c = records[r]->squares[x][y];
        const int color = c >= 'a' ? 1 : 0;
        const char upper = static_cast<char>(c & ~0x20);  // piece letters are ASCII
        if (upper == 'P') ++pawns[r][color][color == 0 ? y : 7 - y];
        if (const std::size_t kind = std::string_view("NBRQ").find(upper); c != 0 && kind != std::string_view::npos) {
          ++pieces[r][color][kind];
        }
      }
    }
  }
  for (int color : {0, 1}) {
    // A pawn only steps away from its first rank, or leaves the board: as many pawns as before
    // at most stand within any distance of that rank. A piece more of a kind is a promoted pawn.
    int before = 0;
    int after = 0;
    for (int rank = 0; rank < 8; ++rank) {
      before += pawns[0][color][rank];
      after += pawns[1][color][rank];
      if (after > before) return false;
    }
    for (int kind = 0; kind < 4; ++kind) after += std::max(pieces[1][color][kind] - pieces[0][color][kind], 0);
    if (after > before) return false;
  }
  return true;
}
