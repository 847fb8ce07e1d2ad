#pragma once
// Short vibrations for gameplay moments, honouring the player's vibration
// setting.

namespace RumblePlugin {

enum class ImpactFeedback : int { Light = 0, Medium = 1, Heavy = 2 };

class RumbleManager {
public:
    // One vibration for the strength (nothing when vibration is switched off);
    // nothing is waited for.
    static void Impact(ImpactFeedback feedback);
};

}  // namespace RumblePlugin
