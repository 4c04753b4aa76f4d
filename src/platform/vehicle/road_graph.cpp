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
      roadNodes.push_back(n);
    }
  });
  for (const RoadNode* n : roadNodes) {
    int from = index.at(&n->object());
    for (long long i = 0; i < static_cast<long long>(n->links.size()); ++i) {
      auto it = index.find(n->links[i].get());
      if (it != index.end()) g.link(from, it->second, !n->oneWay);
    }
  }
  return g;
}

int RoadGraph::add(const engine::Vec3& position, std::string name, float keepRight) {
  nodes_.push_back({position, std::move(name), {}, keepRight});
  return static_cast<int>(nodes_.size()) - 1;
}

void RoadGraph::link(int from, int to, bool bothWays) {
  auto add = [&](int a, int b) {
    auto& next = nodes_[static_cast<std::size_t>(a)].next;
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

std::vector<int> RoadGraph::shortest(const std::vector<std::pair<int, float>>& starts, int goal) const {
  // A* with the straight-line distance to the goal.
  const std::size_t n = nodes_.size();
  std::vector<float> cost(n, std::numeric_limits<float>::infinity());
  std::vector<int> from(n, -1);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const engine::Vec3 g = nodes_[static_cast<std::size_t>(goal)].position;
  for (auto [s, c] : starts) {
    if (c < cost[static_cast<std::size_t>(s)]) {
      cost[static_cast<std::size_t>(s)] = c;
      open.push({c + (nodes_[static_cast<std::size_t>(s)].position - g).length(), s});
    }
  }
  while (!open.empty()) {
    auto [f, at] = open.top();
    open.pop();
    if (at == goal) break;
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    if (f - (node.position - g).length() > cost[static_cast<std::size_t>(at)] + 1e-3f) continue;  // stale entry
    for (int next : node.next) {
      float c = cost[static_cast<std::size_t>(at)] + (nodes_[static_cast<std::size_t>(next)].position - node.position).length();
      if (c < cost[static_cast<std::size_t>(next)]) {
        cost[static_cast<std::size_t>(next)] = c;
        from[static_cast<std::size_t>(next)] = at;
        open.push({c + (nodes_[static_cast<std::size_t>(next)].position - g).length(), next});
      }
    }
  }
  if (!std::isfinite(cost[static_cast<std::size_t>(goal)])) return {};
  std::vector<int> path;
  for (int at = goal; at >= 0; at = from[static_cast<std::size_t>(at)]) path.push_back(at);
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
  // Onto the road: any waypoint near the vehicle, dearer when it lies behind it.
  std::vector<std::pair<int, float>> starts;
  const auto& nodes = graph.nodes();
  const int nearestStart = graph.nearest(position);
  const float reach = flatDistance(nodes[static_cast<std::size_t>(nearestStart)].position, position) + 25;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    engine::Vec3 d = nodes[i].position - position;
    float dist = flatDistance(nodes[i].position, position);
    if (dist > reach) continue;
    float along = d.x * forward.x + d.z * forward.z;
    starts.push_back({static_cast<int>(i), dist + (along < 0 ? dist * 2 + 10 : 0)});
  }
  std::vector<int> path = graph.shortest(starts, goal);
  if (path.empty()) {
    whyNot = fmt::format("no road from {} (at waypoint '{}') to {} (at waypoint '{}')", vehicleName,
                         nodes[static_cast<std::size_t>(nearestStart)].name, targetName,
                         nodes[static_cast<std::size_t>(goal)].name);
    return std::nullopt;
  }
  Route route;
  route.from = nodes[static_cast<std::size_t>(path.front())].name;
  route.to = nodes[static_cast<std::size_t>(path.back())].name;
  for (int i : path) route.points.push_back(nodes[static_cast<std::size_t>(i)].position);
  // Each waypoint passed to its right by its lane offset, across the way the route goes there
  // (at a corner, across the bisector of the two legs).
  {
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
      if (length < 0.01f) continue;
      heading = heading * (1 / length);
      route.points[k] = centre[k] + engine::Vec3{heading.z, 0, -heading.x} * offset;
    }
  }
  // A last waypoint beyond a target that lies on the road before it: the target comes first.
  auto beforeEnd = [&](const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& p) {
    engine::Vec3 ab = b - a, ap = p - a;
    float len2 = ab.x * ab.x + ab.z * ab.z;
    if (len2 <= 0) return true;
    float t = (ap.x * ab.x + ap.z * ab.z) / len2;
    float lateral = std::fabs(ap.x * ab.z - ap.z * ab.x) / std::sqrt(len2);
    return t >= 0 && t < 1 && lateral < 4;
  };
  while (route.points.size() >= 2 && beforeEnd(route.points[route.points.size() - 2], route.points.back(), target))
    route.points.pop_back();
  route.points.push_back(target);
  return route;
}

STOPLINE_REGISTER_COMPONENT(RoadNode)

}  // namespace stopline::vehicle
