#pragma once

#include <algorithm>
#include <vector>

namespace quillmarsh
{
// The objects one shared message-thread timer ticks. A tick may make others come and go (a
// shown value rebuilds a view), so a walk goes over a copy and skips those gone meanwhile; the
// copy keeps its storage, so a walk does not allocate once the set has settled.
template <typename Member>
class TickedSet
{
public:
    void add (Member& member) { members.push_back (&member); }
    void remove (Member& member) { members.erase (std::remove (members.begin(), members.end(), &member), members.end()); }
    [[nodiscard]] bool empty() const noexcept { return members.empty(); }

    template <typename Visit>
    void forEach (Visit&& visit)
    {
        walking = members;
        for (auto* member : walking)
            if (std::find (members.begin(), members.end(), member) != members.end())
                visit (*member);
    }

private:
    std::vector<Member*> members, walking;
};
} // namespace quillmarsh
