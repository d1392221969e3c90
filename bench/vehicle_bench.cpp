// Cost of one fixed physics step with vehicles on flat ground, world step included; and of one
// engine frame (one fixed step) with a prefab vehicle driven through its components, next to the
// same frame without the vehicle. At 50 steps a second, the share of one core is time per step x 50
// (20 us -> 0.1 %).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/vehicle.h"
#include "vehiclekit/vehicle_physics.h"

namespace {

constexpr float kDt = 0.02f;

struct BenchWorld {
  BenchWorld() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, -9.81f, 0));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &plane);
    ground = std::make_unique<btRigidBody>(info);
    world.addRigidBody(ground.get());
  }
  ~BenchWorld() {
    vehicles.clear();
    world.removeRigidBody(ground.get());
  }
  void addVehicles(int count) {
    const auto tunings = vehiclekit::stockTunings();
    for (int i = 0; i < count; ++i) {
      const vehiclekit::VehicleTuning& t = tunings[i % tunings.size()];
      btTransform start = btTransform::getIdentity();
      start.setOrigin(
          btVector3(static_cast<float>(i % 5) * 40.0f, 0.8f, static_cast<float>(i / 5) * 40.0f));
      vehicles.push_back(vehiclekit::VehiclePhysics::create(world, t, start));
    }
    // Settle, then drive in circles so every wheel does its full tyre work each step.
    for (int i = 0; i < 50; ++i) world.stepSimulation(kDt, 1, kDt);
    for (auto& v : vehicles) v->setInput({.throttle = 0.4f, .steer = 0.5f});
    for (int i = 0; i < 100; ++i) world.stepSimulation(kDt, 1, kDt);
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btStaticPlaneShape plane{btVector3(0, 1, 0), 0};
  std::unique_ptr<btRigidBody> ground;
  std::vector<std::unique_ptr<vehiclekit::VehiclePhysics>> vehicles;
};

void stepVehicles(benchmark::State& state) {
  eng::setLogEcho(false);
  BenchWorld w;
  w.addVehicles(static_cast<int>(state.range(0)));
  int step = 0;
  for (auto _ : state) {
    // Vary the inputs so ABS/TCS/ESP paths run too, not one steady state.
    const float phase = static_cast<float>(step++) * kDt;
    for (auto& v : w.vehicles)
      v->setInput({.throttle = 0.5f + 0.5f * std::sin(phase * 0.7f),
                   .brake = std::sin(phase * 0.7f) < -0.6f ? 1.0f : 0.0f,
                   .steer = std::sin(phase)});
    w.world.stepSimulation(kDt, 1, kDt);
  }
}
BENCHMARK(stepVehicles)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

/// A headless engine in a scratch data folder with one scene: ground, and the sedan prefab when
/// asked, driven by the keyboard axes.
struct BenchScene {
  explicit BenchScene(bool withCar) {
    std::string dir = (std::filesystem::temp_directory_path() / "vehicle-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
    dataDir = dir;
    eng::EngineConfig config;
    config.dataDir = dataDir;
    engine = std::make_unique<eng::Engine>(config);
    vehiclekit::registerVehicleComponents(engine->registry());
    std::string objects =
        R"({"name": "Ground", "position": [0, -0.5, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]})";
    if (withCar) objects += R"(, {"prefab": "sedan", "name": "Car", "position": [0, 0.8, 0]})";
    engine->scenes().addSource("Bench", R"({"objects": [)" + objects + "]}");
    if (!engine->scenes().loadImmediately("Bench")) std::abort();
    frames(50);
  }
  ~BenchScene() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      const float phase = static_cast<float>(step++) * kDt;
      eng::EngineHost host(*engine);
      host.input().setAxis("Vertical", std::sin(phase * 0.7f) > -0.6f ? 0.6f : -1.f);
      host.input().setAxis("Horizontal", std::sin(phase));
      host.frame(kDt);
    }
  }
  std::filesystem::path dataDir;
  std::unique_ptr<eng::Engine> engine;
  int step = 0;
};

void frameWithVehicleComponents(benchmark::State& state) {
  eng::setLogEcho(false);
  BenchScene s(state.range(0) != 0);
  for (auto _ : state) s.frames(1);
}
BENCHMARK(frameWithVehicleComponents)
    ->ArgName("car")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
