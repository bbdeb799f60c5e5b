// The command front end: dispatch of protocol lines, the engine's reply, and output.
#pragma once

#include <string>

class Game;
class Xboard2FrontEnd;
enum class GameResult;

extern int eColor;         // colour of the pieces that edit-mode piece lines place
extern Game* currentGame;  // the one game, created before anything is printed
extern bool editMode;
// Protocol 2 (--protocol 2), to which every line is handed, or null for protocol 1.
extern Xboard2FrontEnd* protocolTwo;

inline constexpr const char* featureLine = "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0";

// Says a game's result in the protocol's words ("1-0 {White mates}", ...) and stops the engine
// playing, as "force" does: the game the front end drives announces its results this way.
void announceResult(GameResult result);
// The reply step, after every command outside edit mode: when the engine is to move and has a
// legal move, it plays it at once and announces it (or as the faults of the run say).
void engineReply();
// Handles one command line (an empty line has already been replaced by the last one).
bool handleInput(std::string input);
// Handles one line of the program's input as read, without its line feed: a carriage return
// at its end belongs to the line end, and an empty line repeats the last non-empty one.
void handleInputLine(std::string line);
// The ply of the position the game started from: 0 after "new"; a FEN's own (plyOf) for a game
// set up from one. An edit, which has no move counters, keeps it.
extern int gameStartPly;
// The half-moves of the game before the board's position: from its start, an edited position
// keeping the plies of the game it was edited from (0 after "new" and an edit).
int gamePly();
// Announces the engine: the feature line.
void greet();
// Makes the engine's move `move` (the game's text), announces it as "move " and `written`, and
// commits it: a result it brings is announced.
void playMoveAs(const std::string& move, const std::string& written);
// Writes one line and flushes it.
bool handleOutput(std::string output);
