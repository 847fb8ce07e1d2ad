#pragma once
// Stars for a won level and the coins they pay. One star for the win, a second
// for keeping at least half of the level's par survivors, a third for also
// digging no more than 1.25 times its par cells. The par is the grader's best
// play, written into the level (see LevelGoal); a level without a par cells
// figure never gives the third star, and one without par survivors gives the
// second for any win.

#include <string>

struct LevelPar {
    int Survivors = -1;  // -1: none
    int Cells = -1;      // -1: none
};

struct StarAward {
    bool Valid = false;  // a win has set it in this scene
    int Level = 0;       // zero-based
    int Stars = 0;       // this play's stars, 0 to 3
    int Before = 0;      // the level's best stars before this play
    int Survivors = -1;  // -1: not known (a win by command)
    int CellsDug = -1;
    LevelPar Par;
    int CoinsWon = 0;  // set when the win screen draws the reward
};

class LevelStars {
public:
    /// The stars of a play: 0 for a loss, else 1 to 3.
    static int Count(bool won, int survivors, int cellsDug, LevelPar par);
    /// The coins for going from `before` to `after` stars: the first star pays
    /// `base`, every further one half of it; stars already held pay nothing.
    static int Coins(int base, int before, int after);
    /// Why the star `star` (2 or 3) was missed, for the win screen; empty when it was earned.
    static std::string MissedReason(const StarAward& award, int star);
    /// Survivors and cells the second and third stars ask for.
    static int SurvivorsNeeded(LevelPar par);
    static int CellsAllowed(LevelPar par);

    /// The last win of the running scene.
    static inline StarAward Last;
};
