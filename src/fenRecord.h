// Reading a FEN record into its fields, before anything is set up. The reader takes what GUIs
// and databases send (X-FEN and Shredder castling letters, stale castling rights and en-passant
// squares, missing counters), says what it dropped, and refuses what describes no position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which positions a record may describe: those a game can reach, or what edit mode can make.
enum class FenPositions { reachable, editable };

// Which castling rights the reader keeps: those of standard chess (the king on e, the rooks on a
// and h), or those of Chess960 (the king and any rook of its first rank).
enum class FenCastling { standard, chess960 };

struct FenRecord {
  char squares[8][8] = {};  // [file][rank]: a piece letter, or 0 for an empty square
  int turn = 0;             // the side to move: 0 white, 1 black
  // castling[colour][0] is the right to castle short (with the rook on the king's h side), [1]
  // long (on its a side); rookFile[colour][side] is the file of that rook, h and a in standard chess.
  bool castling[2][2] = {};
  int rookFile[2][2] = {{7, 0}, {7, 0}};
  int enPassantFile = -1;  // the file of the pawn that has just made a double step, if any
  // The move counters: the half-moves since the last capture or pawn move, and the number of the
  // move, from 1; absent or "-", 0 and 1.
  int halfmoveClock = 0;
  int fullmove = 1;
  FenPositions positions = FenPositions::reachable;
  // What the reader dropped or ignored, each in a few words ("castling right K dropped: ...").
  std::vector<std::string> forgiven;
  // The words after the record that are neither its fields nor its counters.
  std::vector<std::string> unread;
};

// Reads `text` into `record`. False, with `fault` saying why, when the record is malformed or,
// for reachable positions, describes one that no game reaches (not one king a side, a pawn on
// the first or last rank); with `editable` each side still needs a king. Whether the side not
// to move stands in check only a board can tell: Game::setupFen tests it. With `chess960` the
// castling letters name any rook of the king's first rank: KQkq the outermost on that side (X-FEN),
// a file letter the rook on that file (Shredder-FEN).
[[nodiscard]] bool readFen(std::string_view text, FenRecord& record, std::string* fault = nullptr,
                           FenPositions positions = FenPositions::reachable,
                           FenCastling castling = FenCastling::standard);

// The half-moves of the game before the record's position, by its counters: two a move before
// its move number, and one more when black is to move (a move number of 0 counts as 1).
[[nodiscard]] int plyOf(const FenRecord& record);

// A cheap test of whether the position of `later`, `laterPly` half-moves into its game, may
// follow from that of `earlier`, at `earlierPly`, in one game: false only when it cannot. It
// cannot when its ply is lower, or the same with other pieces or squares; when a side has more
// pawns, or more of a kind of piece than promotions explain; or when a pawn stands nearer its
// own first rank than the pawns before it did. Only the placement counts: a game with repeated
// or re-sent positions passes, as does any real game.
[[nodiscard]] bool mayFollow(const FenRecord& earlier, int earlierPly, const FenRecord& later, int laterPly);

// The record's position as FEN's first four fields, castling in KQkq, or in the rooks' file
// letters (HAha) when a right is not one of standard chess: two records that set up the same
// position give the same text.
[[nodiscard]] std::string positionText(const FenRecord& record);
