/*
 * Wraps the connections and recordsets of another DatabaseAccess, so that the forwarded calls add
 * their time to one StepTimes. The wrappers hold it by reference and write to it even while being
 * destroyed, so it must outlive them.
 */
#include "timed_access.h"

#include "measure.h"

namespace lorvanta::bench {

namespace {

// Adds the time of f() to `total`, also when it throws.
template <typename F>
auto timed(double& total, F&& f) {
  // Stop is destroyed after f()'s result has been made, so a single return serves both void calls
  // and those with a value.
  struct Stop {
    double& total;
    Clock::time_point start = Clock::now();
    ~Stop() { total += millisecondsSince(start); }
  } stop{total};
  return f();
}

class TimedConnection final : public Connection {
 public:
  TimedConnection(std::shared_ptr<Connection> inner, StepTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  ~TimedConnection() override {
    // Resetting here puts the inner object's release inside the timed span; left to member
    // destruction, it would go uncounted.
    timed(times_.release, [&] { inner_.reset(); });
  }

  void setConnectionString(const std::u16string& text) override {
    inner_->setConnectionString(text);
  }
  void open() override {
    timed(times_.open, [&] { inner_->open(); });
  }
  Connection& inner() { return *inner_; }

 private:
  std::shared_ptr<Connection> inner_;
  StepTimes& times_;
};

class TimedRecordset final : public Recordset {
 public:
  TimedRecordset(std::shared_ptr<Recordset> inner, StepTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  ~TimedRecordset() override {
    timed(times_.release, [&] { inner_.reset(); });
  }

  void open(const std::u16string& source, Connection& connection, int cursorType, int lockType,
            int options) override {
    // The registration hands back the connection it was given: ours.
    Connection& inner = static_cast<TimedConnection&>(connection).inner();
    // The inner recordset gets the inner connection, not the wrapper. The cast is unchecked, so
    // only a connection from createConnection() may be passed.
    timed(times_.query, [&] { inner_->open(source, inner, cursorType, lockType, options); });
  }
  bool eof() override {
    // Counted with the query, so that fetching put off until this call is included.
    return timed(times_.query, [&] { return inner_->eof(); });
  }
  void addNew() override {
    // Adding, filling and storing a row share one sum: 1 ms here, 0.5 ms in setCollect and 3 ms in
    // update give 4.5.
    timed(times_.insert, [&] { inner_->addNew(); });
  }
  void setCollect(const std::u16string& field, const std::u16string& value) override {
    timed(times_.insert, [&] { inner_->setCollect(field, value); });
  }
  void update() override {
    timed(times_.insert, [&] { inner_->update(); });
  }

 private:
  std::shared_ptr<Recordset> inner_;
  StepTimes& times_;
};

}  // namespace

std::shared_ptr<Connection> TimedAccess::createConnection() {
  return std::make_shared<TimedConnection>(inner_.createConnection(), times_);
}

std::shared_ptr<Recordset> TimedAccess::createRecordset() {
  return std::make_shared<TimedRecordset>(inner_.createRecordset(), times_);
}

}  // namespace lorvanta::bench
