"""Four keyboard drivers, each a closed loop on the car's state and the road ahead:

  flat_out   full throttle, steering toward the road ahead;
  handbrake  the same, with a 0.3 s handbrake tap at corner entry and countersteer in the slide;
  careful    brakes for corners to a speed it can hold, then drives back up;
  clumsy     reacts late and holds the key too long, so it over-corrects.
"""
import math

from drift_link import STEP, Keyboard, Road, signed_angle


class Driver:
    def __init__(self, centre):
        self.road = Road(centre)
        self.keys = Keyboard()
        self.t = 0.0

    def aim(self, s, look=None):
        """Angle from the car's heading to the road ahead, + to the right."""
        self.road.locate(s["position"])
        speed = s["speed"]
        target = self.road.ahead(look if look is not None else 8 + 0.5 * speed)
        pos, fwd = s["position"], s["forward"]
        return signed_angle((fwd[0], fwd[2]), (target[0] - pos[0], target[2] - pos[2]))

    def __call__(self, s):
        self.t += STEP
        return self.keys.controls(*self.decide(s))


def steer_keys(err, dead=0.04):
    return err < -dead, err > dead


class FlatOut(Driver):
    def decide(self, s):
        left, right = steer_keys(self.aim(s))
        return True, False, left, right, False


class Handbrake(Driver):
    def __init__(self, centre):
        super().__init__(centre)
        self.tap_until = -1.0
        self.next_tap = 0.0

    def decide(self, s):
        err = self.aim(s)
        slip = s["slipAngle"]
        hand = self.t < self.tap_until
        corner = self.road.turn_ahead(5, 40) > 0.35
        if corner and s["speed"] > 12 and self.t >= self.next_tap and abs(slip) < 8:
            self.tap_until, self.next_tap = self.t + 0.3, self.t + 2.5
            hand = True
        if abs(slip) > 25 and s["speed"] > 5:
            # Countersteer: steer toward where the car is going, not where it points.
            return True, False, slip < 0, slip > 0, hand
        if abs(slip) > 10 and s["speed"] > 5:
            # In the slide: off the keys, and the throttle keeps the tail out.
            return True, False, False, False, hand
        left, right = steer_keys(err)
        return True, False, left, right, hand


class Careful(Driver):
    def decide(self, s):
        err = self.aim(s)
        bend = max(self.road.turn_ahead(d, 20) for d in (0, 15, 30)) + 1e-3
        safe = max(8.0, min(40.0, math.sqrt(5.0 * 20 / bend)))
        speed = s["speed"]
        gas, brake = speed < safe - 1, speed > safe + 2
        left, right = steer_keys(err)
        return gas, brake, left, right, False


class Clumsy(Driver):
    def __init__(self, centre):
        super().__init__(centre)
        self.history = []
        self.held = 0  # the steering key held: -1, 0 or 1

    def decide(self, s):
        self.history.append(self.aim(s))
        err = self.history[-15] if len(self.history) >= 15 else 0.0  # a quarter second late
        # Presses at a large error and lets go only once it has swung the other way.
        if self.held == 0 and abs(err) > 0.12:
            self.held = 1 if err > 0 else -1
        elif self.held and err * self.held < -0.05:
            self.held = 0
        gas = not (abs(err) > 0.5 and s["speed"] > 15)
        return gas, False, self.held < 0, self.held > 0, False


STYLES = {"flat-out": FlatOut, "handbrake": Handbrake, "careful": Careful, "clumsy": Clumsy}
