#pragma once
// The road graph the autopilot plans on: waypoints along the lanes of the town, linked where a
// vehicle can drive from one to the next. Each waypoint is a scene object with a RoadNode;
// its links name the waypoints it leads to (both ways, unless the node is one-way).
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"

namespace stopline::vehicle {

class RoadNode : public engine::Component {
 public:
  engine::Array<engine::ObjectRef> links;
  bool oneWay = false;  // its links lead away from it only
  // Metres to the right of the waypoint that a vehicle passes it, whichever way it drives: a
  // waypoint on a two-way road's centre line with the lane's offset keeps vehicles in their lane.
  float keepRight = 0;
  // False: a drive never joins the road here, only arrives along a link (a bay's way in, which
  // is to be driven from its start and not cut across to).
  bool join = true;
  // True: the leg that arrives here is driven backwards (a bay reversed into, a parallel bay).
  bool reverse = false;

  static void describe(engine::TypeBuilder<RoadNode>& t) {
    t.field("links", &RoadNode::links)
        .field("oneWay", &RoadNode::oneWay)
        .field("keepRight", &RoadNode::keepRight)
        .field("join", &RoadNode::join)
        .field("reverse", &RoadNode::reverse);
  }
};

class RoadGraph {
 public:
  struct Node {
    engine::Vec3 position;
    std::string name;  // the waypoint's path, for messages
    std::vector<int> next;
    float keepRight = 0;
    bool join = true;      // a drive may start on it
    bool reverse = false;  // reached backwards
  };

  // The graph of the active waypoints of the loaded scenes.
  static RoadGraph collect(const engine::Engine& engine);
  // A graph built in code (tests, benchmarks).
  int add(const engine::Vec3& position, std::string name, float keepRight = 0);
  // The node's RoadNode.join and RoadNode.reverse.
  void setWay(int node, bool join, bool reverse);
  void link(int from, int to, bool bothWays = true);

  const std::vector<Node>& nodes() const { return nodes_; }
  bool empty() const { return nodes_.empty(); }
  // The node nearest a point (-1 when there is none).
  int nearest(const engine::Vec3& p) const;
  // The shortest road from any of `starts` (each with a cost of getting onto it) to `goal`:
  // node indices, first to last; empty when there is none. Turning back, against `heading` at
  // the start or against the way a waypoint was reached, costs as much as kUTurnCost metres
  // more of road.
  static constexpr float kUTurnCost = 150;
  std::vector<int> shortest(const std::vector<std::pair<int, float>>& starts, int goal,
                            const engine::Vec3& heading = {}) const;

 private:
  std::vector<Node> nodes_;
};

// A planned drive: the points to follow, from near the vehicle to the target.
struct Route {
  std::vector<engine::Vec3> points;
  // Per point: the leg arriving at it is driven backwards (empty: every leg forwards).
  std::vector<bool> reverse;
  std::string from, to;  // the first and last waypoints' names
};

// Plans from where the vehicle stands (facing `forward`) to the waypoint nearest `target`,
// ending at the target itself. Empty with `whyNot` set when there is no road.
std::optional<Route> planRoute(const RoadGraph& graph, const engine::Vec3& position, const engine::Vec3& forward,
                               const engine::Vec3& target, const std::string& vehicleName,
                               const std::string& targetName, std::string& whyNot);

}  // namespace stopline::vehicle
