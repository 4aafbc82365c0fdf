// The Groovy benchmark's script: a class, closures, collections and string formatting.
class Point {
    int x, y
    Point plus(Point o) { new Point(x: x + o.x, y: y + o.y) }
    String toString() { "($x, $y)" }
}

def points = (1..20).collect { new Point(x: it, y: it * it) }
def sum = points.inject(new Point(x: 0, y: 0)) { a, b -> a + b }
def evens = points.findAll { it.x % 2 == 0 }.collect { it.y }
println "sum ${sum}, ${evens.size()} even points, largest ${evens.max()}"
println String.format("%.3f", evens.sum() / evens.size())
