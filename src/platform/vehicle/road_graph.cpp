/*
 * Turns the scene's waypoints into a graph and plans drives over it. RoadGraph::collect fills the
 * nodes and links; planRoute picks the waypoints where a drive may join, has RoadGraph::shortest
 * search from them to the one nearest the target, and then shapes the resulting indices into
 * points. Node indices are positions in nodes_, so they hold as long as nodes are only appended.
 * The points and the reverse flags of a route must stay in step whenever the flags are present.
 */
#include "platform/vehicle/road_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>

#include <fmt/format.h>

namespace stopline::vehicle {

namespace {
float flatDistance(const engine::Vec3& a, const engine::Vec3& b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

RoadGraph RoadGraph::collect(const engine::Engine& engine) {
  RoadGraph g;
  std::map<const engine::Object*, int> index;
  std::vector<const RoadNode*> roadNodes;
  engine.forEachObject([&](engine::Object& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* n = o.getComponent<RoadNode>(); n && n->enabled()) {
      index[&o] = g.add(o.position(), o.path(), n->keepRight);
      if (!n->join || n->reverse) g.setWay(index[&o], n->join, n->reverse);
      roadNodes.push_back(n);
    }
  });
  // Links are made in a second pass because a waypoint may name one that the first pass had not
  // yet numbered. Links to objects that got no number, such as inactive waypoints, are dropped. A
  // one-way node can still be entered or left through a two-way link declared by its neighbour.
  for (const RoadNode* n : roadNodes) {
    int from = index.at(&n->object());
    for (long long i = 0; i < static_cast<long long>(n->links.size()); ++i) {
      auto it = index.find(n->links[i].get());
      if (it != index.end()) g.link(from, it->second, !n->oneWay);
    }
  }
  return g;
}

void RoadGraph::setWay(int node, bool join, bool reverse) {
  nodes_[static_cast<std::size_t>(node)].join = join;
  nodes_[static_cast<std::size_t>(node)].reverse = reverse;
}

int RoadGraph::add(const engine::Vec3& position, std::string name, float keepRight) {
  nodes_.push_back({position, std::move(name), {}, keepRight});
  return static_cast<int>(nodes_.size()) - 1;
}

void RoadGraph::link(int from, int to, bool bothWays) {
  auto add = [&](int a, int b) {
    auto& next = nodes_[static_cast<std::size_t>(a)].next;
    // Two waypoints that name each other would otherwise get the same link twice; a link to itself
    // is ignored.
    if (a != b && std::find(next.begin(), next.end(), b) == next.end()) next.push_back(b);
  };
  add(from, to);
  if (bothWays) add(to, from);
}

int RoadGraph::nearest(const engine::Vec3& p) const {
  int best = -1;
  float bestD = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    float d = (nodes_[i].position - p).length();
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The goal and the starts must be valid indices. The cost and parent tables grow with the square
// of the node count: 10 nodes need 110 states.
std::vector<int> RoadGraph::shortest(const std::vector<std::pair<int, float>>& starts, int goal,
                                    const engine::Vec3& heading) const {
  // A* over (waypoint, the waypoint it was reached from), so that turning back costs: a bus
  // does not turn round in the road when a way on ahead is not much longer. The straight-line
  // distance to the goal guides it.
  const std::size_t n = nodes_.size();
  const std::size_t states = n * (n + 1);  // from: 0 the start, i + 1 waypoint i
  // With 3 nodes, node 2 reached from node 0 is 2 * 4 + 1 = 9; dividing by 4 gives back node 2,
  // and the remainder less one gives 0. A start has from = -1 and so remainder 0.
  auto id = [n](int node, int from) { return static_cast<std::size_t>(node) * (n + 1) + static_cast<std::size_t>(from + 1); };
  std::vector<float> cost(states, std::numeric_limits<float>::infinity());
  std::vector<std::size_t> parent(states, states);
  using Entry = std::pair<float, std::size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const engine::Vec3 g = nodes_[static_cast<std::size_t>(goal)].position;
  auto toGoal = [&](int node) { return (nodes_[static_cast<std::size_t>(node)].position - g).length(); };
  auto flatDir = [](engine::Vec3 d) {
    d.y = 0;
    const float l = d.length();
    return l > 1e-4f ? d * (1 / l) : engine::Vec3{};
  };
  const engine::Vec3 start = flatDir(heading);
  for (auto [s, c] : starts) {
    const std::size_t k = id(s, -1);
    if (c < cost[k]) {
      cost[k] = c;
      open.push({c + toGoal(s), k});
    }
  }
  std::size_t reached = states;
  while (!open.empty()) {
    auto [f, k] = open.top();
    open.pop();
    const int at = static_cast<int>(k / (n + 1));
    const int from = static_cast<int>(k % (n + 1)) - 1;
    // The queue can't lower an entry's cost, so a cheaper way is pushed as a new entry and the old
    // one is skipped here. The small margin absorbs float rounding from adding and subtracting the
    // distance to the goal.
    if (f - toGoal(at) > cost[k] + 1e-3f) continue;  // stale entry
    if (at == goal) {
      // No link costs less than its straight length, so the first goal state taken from the queue
      // is the cheapest, give or take rounding.
      reached = k;
      break;
    }
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    const engine::Vec3 in = from < 0 ? start : flatDir(node.position - nodes_[static_cast<std::size_t>(from)].position);
    for (int next : node.next) {
      const engine::Vec3 out = flatDir(nodes_[static_cast<std::size_t>(next)].position - node.position);
      // Below -0.7 means a turn of more than about 134 degrees. A zero direction, such as the
      // default heading, gives 0 and is not charged.
      const float uTurn = in.dot(out) < -0.7f ? kUTurnCost : 0;
      const float c = cost[k] + (nodes_[static_cast<std::size_t>(next)].position - node.position).length() + uTurn;
      const std::size_t nk = id(next, at);
      if (c < cost[nk]) {
        cost[nk] = c;
        parent[nk] = k;
        open.push({c + toGoal(next), nk});
      }
    }
  }
  if (reached == states) return {};
  std::vector<int> path;
  // A start's parent is still the sentinel value, which ends the walk back.
  for (std::size_t k = reached; k < states; k = parent[k]) path.push_back(static_cast<int>(k / (n + 1)));
  std::reverse(path.begin(), path.end());
  return path;
}

std::optional<Route> planRoute(const RoadGraph& graph, const engine::Vec3& position, const engine::Vec3& forward,
                               const engine::Vec3& target, const std::string& vehicleName,
                               const std::string& targetName, std::string& whyNot) {
  if (graph.empty()) {
    whyNot = fmt::format("no road from {} to {}: the scene has no road graph", vehicleName, targetName);
    return std::nullopt;
  }
  const int goal = graph.nearest(target);
  // Onto the road: any waypoint near the vehicle that a drive may join, dearer when it lies
  // behind it.
  std::vector<std::pair<int, float>> starts;
  const auto& nodes = graph.nodes();
  int nearestStart = graph.nearest(position);
  // The nearest waypoint may be one that can't be joined; then the nearest joinable one sets the
  // reach instead. If there is none, starts stays empty and the search fails with a message.
  if (!nodes[static_cast<std::size_t>(nearestStart)].join) {
    float best = 1e30f;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].join && flatDistance(nodes[i].position, position) < best) {
        best = flatDistance(nodes[i].position, position);
        nearestStart = static_cast<int>(i);
      }
  }
  const float reach = flatDistance(nodes[static_cast<std::size_t>(nearestStart)].position, position) + 25;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    engine::Vec3 d = nodes[i].position - position;
    float dist = flatDistance(nodes[i].position, position);
    if (dist > reach || !nodes[i].join) continue;
    float along = d.x * forward.x + d.z * forward.z;
    // A waypoint 10 m ahead costs 10; one 10 m behind costs 10 + 20 + 10 = 40.
    starts.push_back({static_cast<int>(i), dist + (along < 0 ? dist * 2 + 10 : 0)});
  }
  std::vector<int> path = graph.shortest(starts, goal, forward);
  if (path.empty()) {
    whyNot = fmt::format("no road from {} (at waypoint '{}') to {} (at waypoint '{}')", vehicleName,
                         nodes[static_cast<std::size_t>(nearestStart)].name, targetName,
                         nodes[static_cast<std::size_t>(goal)].name);
    return std::nullopt;
  }
  Route route;
  route.from = nodes[static_cast<std::size_t>(path.front())].name;
  route.to = nodes[static_cast<std::size_t>(path.back())].name;
  bool backwards = false;
  for (int i : path) {
    route.points.push_back(nodes[static_cast<std::size_t>(i)].position);
    backwards = backwards || nodes[static_cast<std::size_t>(i)].reverse;
  }
  if (backwards)
    for (int i : path) route.reverse.push_back(nodes[static_cast<std::size_t>(i)].reverse);
  // Each waypoint passed to its right by its lane offset, across the way the route goes there
  // (at a corner, across the bisector of the two legs).
  {
    // The offsets are worked out from a copy, since points already moved aside would skew the
    // directions of the legs after them.
    const std::vector<engine::Vec3> centre = route.points;
    for (std::size_t k = 0; k < centre.size(); ++k) {
      const float offset = nodes[static_cast<std::size_t>(path[k])].keepRight;
      if (offset == 0) continue;
      const engine::Vec3 from = k > 0 ? centre[k - 1] : position;
      const engine::Vec3 to = k + 1 < centre.size() ? centre[k + 1] : target;
      engine::Vec3 in = centre[k] - from, out = to - centre[k];
      in.y = out.y = 0;
      const float inLength = in.length(), outLength = out.length();
      engine::Vec3 heading = (inLength > 0.01f ? in * (1 / inLength) : engine::Vec3{}) +
                             (outLength > 0.01f ? out * (1 / outLength) : engine::Vec3{});
      const float length = heading.length();
      // When the route doubles back, the two unit directions cancel out and no side can be told,
      // so the point stays on the centre.
      if (length < 0.01f) continue;
      heading = heading * (1 / length);
      // Heading along +z, the right-hand side is +x, so an offset of 2 moves the point 2 m that
      // way.
      route.points[k] = centre[k] + engine::Vec3{heading.z, 0, -heading.x} * offset;
    }
  }
  // A last waypoint beyond a target that lies on the road before it: the target comes first.
  auto beforeEnd = [&](const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& p) {
    engine::Vec3 ab = b - a, ap = p - a;
    float len2 = ab.x * ab.x + ab.z * ab.z;
    if (len2 <= 0) return true;
    // The share of the leg at which the target lies: on a leg from z 0 to z 100, a target at z 60
    // and 3 m aside gives t 0.6 and lateral 3, so the leg's end is dropped.
    float t = (ap.x * ab.x + ap.z * ab.z) / len2;
    float lateral = std::fabs(ap.x * ab.z - ap.z * ab.x) / std::sqrt(len2);
    return t >= 0 && t < 1 && lateral < 4;
  };
  // Repeats, as the target may lie before several waypoints, but always leaves one point. Each
  // flag goes with its point, so the target takes the flag of the last waypoint kept.
  while (route.points.size() >= 2 && beforeEnd(route.points[route.points.size() - 2], route.points.back(), target)) {
    route.points.pop_back();
    if (!route.reverse.empty()) route.reverse.pop_back();
  }
  route.points.push_back(target);
  // The target is reached the way its last waypoint was.
  if (!route.reverse.empty()) route.reverse.push_back(route.reverse.back());
  return route;
}

STOPLINE_REGISTER_COMPONENT(RoadNode)

}  // namespace stopline::vehicle
