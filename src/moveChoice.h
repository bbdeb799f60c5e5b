// The engine's choice of move, which both front ends ask for: the next move of a scripted line
// when the game follows one (--line, --lines), otherwise the engine's own rule, the clock's
// seconds (Game::chooseMove) or a pseudo-random generator (--random, --seed). Without the
// options it is the clock's rule alone, exactly as Game::chooseMove makes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "faults.h"
#include "game.h"

// The position of a game as the rules of repetition see it: the pieces on their squares, the
// side to move, the rooks that may still castle and the file of a pawn that may be taken en
// passant (only when a pawn stands beside it to take it). Two positions are the same position
// exactly when their keys are equal.
struct PositionKey {
  std::array<char, 64> squares{};  // x * 8 + y: a piece's letter, or 0
  char turn = 0;
  std::uint16_t castlingRooks = 0;  // bit x for white's rook on file x, bit 8 + x for black's
  std::int8_t enPassantFile = -1;
  [[nodiscard]] bool operator==(const PositionKey&) const = default;
  // Any strict order, for the keys of a map.
  [[nodiscard]] bool operator<(const PositionKey& other) const {
    return std::tie(squares, turn, castlingRooks, enPassantFile) <
           std::tie(other.squares, other.turn, other.castlingRooks, other.enPassantFile);
  }
};
[[nodiscard]] PositionKey positionKey(Game& game);

// One scripted line, read and checked: the moves of a game from its start position, as the
// engine writes them ("e2e4", "e7e8q"; castling as the variant writes it). A line may be read
// both as standard chess and as Chess960 (a `fen` line whose castling is the variant's): each
// reading that holds is kept, and the game's variant picks one.
struct ScriptedLine {
  struct Reading {
    bool holds = false;
    PositionKey startKey;  // of its start position
    std::vector<std::string> moves;
  };
  std::string text;  // as given, for messages
  Reading standard;
  Reading chess960;
  [[nodiscard]] const Reading& readingFor(bool chess960Game) const { return chess960Game ? chess960 : standard; }
};

// Reads one line: moves in coordinates ("g1f3", "e7e8q") or SAN ("Nf3", "exd5", "O-O", "e8=Q+"),
// move numbers ("1.", "12...") and a last result ("1-0", "*") skipped, from the standard start
// or, as "fen FEN moves ...", from that position. The xboard program reads standard chess only;
// the UCI program also Chess960. Nothing, with `why` naming the move and saying what is wrong
// ("move 2 'e2e5' is not legal there"), when no reading holds to its last move.
[[nodiscard]] std::optional<ScriptedLine> readScriptedLine(std::string_view text, Protocol protocol, std::string& why);

// A move of the engine, and where it came from.
struct ChosenMove {
  std::string move;       // noMove when the engine is not to move or has no legal move
  bool scripted = false;  // the next move of a line
};

class MoveChoice : private MovePicker {
 public:
  // The lines, in the order given: the first that fits the game is followed.
  std::vector<ScriptedLine> lines;

  // Draws the moves of the engine's own rule from a generator seeded with `seed`; `sayTheSeed`
  // when the seed was not given, so that the front end says it before the first move.
  void useGenerator(std::uint64_t seed, bool sayTheSeed);
  // A seed from the clock and the process, different for every run.
  [[nodiscard]] static std::uint64_t freshSeed();

  // The engine's move when it is to move in `game` (Game::playAs): a line's next move when the
  // game, from its start position, follows that line; otherwise its own rule among the legal
  // moves. Records the legal continuations of the position as Game::chooseMove does, whichever
  // rule chose.
  [[nodiscard]] ChosenMove choose(Game& game);
  // The move choose would give now, without using up a draw of the generator: a hint.
  [[nodiscard]] ChosenMove preview(Game& game) const;
  // The engine's own rule among `moves` (the legal ones a GUI allows, not empty).
  [[nodiscard]] std::string pickAmong(Game& game, const std::vector<std::string>& moves);
  // The seed to say before the engine's first move, once; nothing when it was given or said.
  [[nodiscard]] std::optional<std::uint64_t> seedToSay();

 private:
  // The next move of the first line the game follows, or nothing.
  [[nodiscard]] std::optional<std::string> scriptedMove(Game& game) const;
  // An index below `count` drawn uniformly from the generator's raw output.
  [[nodiscard]] std::size_t draw(std::size_t count);
  [[nodiscard]] std::size_t pick(std::size_t count) override { return draw(count); }

  bool random = false;
  bool seedUnsaid = false;
  std::uint64_t seed = 0;
  std::mt19937_64 generator;
};

// The move choice of this run: the clock's rule unless the command line asks otherwise.
extern MoveChoice moveChoice;
