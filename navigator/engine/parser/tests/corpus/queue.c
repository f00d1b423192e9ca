/* A message queue of a small embedded monitor. */
#define QUEUE_SIZE 32
/* Wraps at the end of the array: NEXT(30) is 31, NEXT(31) is 0. */
#define NEXT(i) (((i) + 1) % QUEUE_SIZE)

typedef struct {
    int kind;
    long value;
} Message;

typedef int (*Handler)(Message *m);

struct queue {
    Message slots[QUEUE_SIZE];
    int head, tail;
    Handler handler;
};

enum state { IDLE, BUSY = 4, FAILED };

static struct queue the_queue;
static const int queue_limit = QUEUE_SIZE;

int queue_put(struct queue *q, const Message *m);
int queue_get(struct queue *q, Message *m);

int queue_put(struct queue *q, const Message *m) {
    /* One slot stays unused, so that head == tail can only mean empty. With head 0 and tail 31 the
       put is refused, which limits the queue to 31 messages. */
    if (NEXT(q->tail) == q->head)
        return -1;
    q->slots[q->tail] = *m;
    q->tail = NEXT(q->tail);
    return 0;
}

int queue_get(struct queue *q, Message *m) {
    if (q->head == q->tail)
        return -1;
    *m = q->slots[q->head];
    q->head = NEXT(q->head);
    return 0;
}

static int count_messages(Message *m) {
    return m->kind != 0;
}

int queue_drain(struct queue *q) {
    Message m;
    int n = 0;
    enum state s = BUSY;
    while (queue_get(q, &m) == 0) {
        /* Without a handler, each message of nonzero kind adds 1. */
        if (q->handler)
            n += (*q->handler)(&m);
        else
            n += count_messages(&m);
    }
    s = IDLE;
    /* IDLE is 0 and queue_limit 32, so draining an empty queue returns 32, not 0. */
    return n + (int)s + queue_limit;
}

void queue_init(void) {
    the_queue.head = the_queue.tail = 0;
    the_queue.handler = count_messages;
    queue_drain(&the_queue);
}
